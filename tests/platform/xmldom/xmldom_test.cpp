/*
 * Exercises the COM-style XML document object: creating it, loading text, walking the node tree
 * and refusing bad input. The fixture initialises COM on the thread and creates one document per
 * test; load() feeds it a string and checks that the two ways of reporting success agree.
 * Interface pointers that a getter returns carry a reference the test must release, and returned
 * strings are freed through take(). Getters with nothing to return answer S_FALSE, which is a
 * success code, so the tests compare with exact values instead of using SUCCEEDED.
 */
#include "platform/xmldom/xmldom.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Takes ownership of the string: it is copied by its stored length, so embedded NULs would
// survive, and then freed. The caller must not use or free it afterwards.
std::u16string take(BSTR text) {
  std::u16string out(text, SysStringLen(text));
  SysFreeString(text);
  return out;
}

// Uses EXPECT because the fatal ASSERT macros need a function returning void.
std::u16string nameOf(IXMLDOMNode* node) {
  BSTR name = nullptr;
  EXPECT_EQ(node->get_nodeName(&name), S_OK);
  return take(name);
}

class XmlDomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SUCCEEDED also accepts S_FALSE, the answer when COM is already initialised on this thread.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    ASSERT_EQ(CoCreateInstance(CLSID_DOMDocument, nullptr,
                               CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IXMLDOMDocument,
                               reinterpret_cast<LPVOID*>(&doc)),
              S_OK);
  }
  void TearDown() override {
    // This runs even when SetUp failed before creating the document, and a test may release the
    // document itself and set the pointer to null. The release has to come before CoUninitialize.
    if (doc != nullptr) doc->Release();
    CoUninitialize();
  }
  bool load(const std::u16string& text) {
    BSTR b = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    // Starts as true so that a refused load must actively clear it; a flag left untouched would
    // fail the comparison with the HRESULT below.
    VARIANT_BOOL ok = VARIANT_TRUE;
    const HRESULT hr = doc->loadXML(b, &ok);
    SysFreeString(b);
    EXPECT_EQ(hr == S_OK, ok == VARIANT_TRUE);
    return hr == S_OK;
  }
  IXMLDOMDocument* doc = nullptr;
};

// Uses no fixture, because XmlDomTest would already have initialised COM and hidden the first
// error.
TEST(XmlDomLibraryTest, DocumentNeedsTheLibraryOnTheThread) {
  IXMLDOMDocument* doc = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IXMLDOMDocument, reinterpret_cast<LPVOID*>(&doc)),
            CO_E_NOTINITIALIZED);
  EXPECT_EQ(doc, nullptr);
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  // The repeated call answers S_FALSE but still counts, which is why two CoUninitialize calls
  // follow.
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
  GUID other = CLSID_DOMDocument;
  // Flipping one bit gives a class id that differs from the registered one.
  other.Data1 ^= 1;
  EXPECT_EQ(CoCreateInstance(other, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                             reinterpret_cast<LPVOID*>(&doc)),
            REGDB_E_CLASSNOTREG);
  CoUninitialize();
  CoUninitialize();
}

// Walks the tree the way a reader of a small settings file does: root, children, attributes
// and their string values, element text with entities decoded.
TEST_F(XmlDomTest, WalksElementsAttributesAndText) {
  ASSERT_TRUE(load(u"<statuses><transport name = 'Jabber' x=\"1\"><status id = 'AWAY'>"
                   u"a &amp; b &lt;&apos;&quot;\u00e9\u4e2d\U0001F600</status>tail</transport>"
                   u"<!-- c --></statuses>"));
  IXMLDOMElement* root = nullptr;
  ASSERT_EQ(doc->get_documentElement(&root), S_OK);
  EXPECT_EQ(nameOf(root), u"statuses");

  IXMLDOMNode* transport = nullptr;
  ASSERT_EQ(root->get_firstChild(&transport), S_OK);
  EXPECT_EQ(nameOf(transport), u"transport");
  IXMLDOMNamedNodeMap* attrs = nullptr;
  ASSERT_EQ(transport->get_attributes(&attrs), S_OK);
  LONG count = 0;
  attrs->get_length(&count);
  ASSERT_EQ(count, 2);
  IXMLDOMNode* attr = nullptr;
  ASSERT_EQ(attrs->get_item(0, &attr), S_OK);
  EXPECT_EQ(nameOf(attr), u"name");
  VARIANT value;
  ASSERT_EQ(attr->get_nodeValue(&value), S_OK);
  ASSERT_EQ(value.vt, VT_BSTR);
  // The VARIANT still owns this string, so it is copied here without take(); VariantClear frees
  // it.
  EXPECT_EQ(std::u16string(value.bstrVal, SysStringLen(value.bstrVal)), u"Jabber");
  VariantClear(&value);
  IXMLDOMNode* none = nullptr;
  // Attributes are reached through the map by index and are not linked as siblings, so this holds
  // although x follows name.
  EXPECT_EQ(attr->get_nextSibling(&none), S_FALSE);
  EXPECT_EQ(attrs->get_item(2, &none), S_FALSE);
  EXPECT_EQ(none, nullptr);
  attr->Release();
  attrs->Release();

  IXMLDOMNodeList* children = nullptr;
  ASSERT_EQ(transport->get_childNodes(&children), S_OK);
  // The element and the text "tail" are the two children; the comment sits one level up, beside
  // transport.
  children->get_length(&count);
  EXPECT_EQ(count, 2);
  IXMLDOMNode* status = nullptr;
  ASSERT_EQ(children->get_item(0, &status), S_OK);
  // The node holds its own reference, so it stays usable after the list is released.
  children->Release();
  EXPECT_EQ(nameOf(status), u"status");
  BSTR text = nullptr;
  ASSERT_EQ(status->get_text(&text), S_OK);
  EXPECT_EQ(take(text), u"a & b <'\"\u00e9\u4e2d\U0001F600");
  // An element has no value of its own, so the result is a VT_NULL variant and S_FALSE; its
  // characters come through get_text.
  ASSERT_EQ(status->get_nodeValue(&value), S_FALSE);
  EXPECT_EQ(value.vt, VT_NULL);

  IXMLDOMNode* tail = nullptr;
  ASSERT_EQ(status->get_nextSibling(&tail), S_OK);
  DOMNodeType type = NODE_INVALID;
  tail->get_nodeType(&type);
  EXPECT_EQ(type, NODE_TEXT);
  EXPECT_EQ(nameOf(tail), u"#text");
  IXMLDOMNode* after = nullptr;
  EXPECT_EQ(tail->get_nextSibling(&after), S_FALSE);
  tail->Release();
  status->Release();

  IXMLDOMNode* comment = nullptr;
  ASSERT_EQ(transport->get_nextSibling(&comment), S_OK);
  EXPECT_EQ(nameOf(comment), u"#comment");
  comment->Release();
  transport->Release();
  root->Release();
}

TEST_F(XmlDomTest, NodesOutliveTheDocumentAndAReload) {
  ASSERT_TRUE(load(u"<a><b>x</b></a>"));
  IXMLDOMElement* root = nullptr;
  ASSERT_EQ(doc->get_documentElement(&root), S_OK);
  // Replaces the tree while root still points into the old one. The old nodes must stay alive
  // through that reference alone, first past the reload and then past the release of the document.
  ASSERT_TRUE(load(u"<c/>"));
  doc->Release();
  doc = nullptr;
  BSTR text = nullptr;
  ASSERT_EQ(root->get_text(&text), S_OK);
  EXPECT_EQ(take(text), u"x");
  root->Release();
}

TEST_F(XmlDomTest, RefusesWhatIsNotAWellFormedDocument) {
  for (const std::u16string bad :
       {u"", u"<a>", u"<a></b>", u"<a/><b/>", u"text", u"<a x='1' x='2'/>", u"<a>&bogus;</a>"}) {
    EXPECT_FALSE(load(bad)) << std::string(bad.begin(), bad.end());
    // A non-null marker shows that the getter itself writes null when there is no root, instead of
    // leaving the caller's pointer alone.
    IXMLDOMElement* root = reinterpret_cast<IXMLDOMElement*>(1);
    EXPECT_EQ(doc->get_documentElement(&root), S_FALSE);
    EXPECT_EQ(root, nullptr);
  }
}

// External entities are never fetched: the reference stays unresolved text, never a file's.
TEST_F(XmlDomTest, LoadsNoExternalEntities) {
  // Refusing the document is an accepted outcome too, so the text is checked only when the load
  // succeeds.
  if (load(u"<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/hostname\">]><a>&e;</a>")) {
    IXMLDOMElement* root = nullptr;
    ASSERT_EQ(doc->get_documentElement(&root), S_OK);
    BSTR text = nullptr;
    root->get_text(&text);
    EXPECT_EQ(take(text), u"");
    root->Release();
  }
}

}  // namespace
