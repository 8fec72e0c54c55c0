// The XML document object over libxml2. Text crosses the interface as UTF-16 units; libxml2
// is handed those units as UTF-16LE bytes with the encoding named, so a text without a
// byte-order mark or declaration is read right.
#include "platform/xmldom/xmldom.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

// Reads XML through a small DOM over a libxml2 tree, and supplies the COM, BSTR and VARIANT calls
// that go with it. After CoInitializeEx on the same thread, CoCreateInstance makes a Document, and
// loadXML parses text into a shared DocState. Nodes and lists are wrapped on demand; each holds
// the DocState beside a raw libxml2 pointer, so the tree is freed only when its last holder goes.
// New objects start with one reference, which passes to the caller, and returned strings are freed
// with SysFreeString or VariantClear.
thread_local int comInitCount = 0;

// Length-prefixed storage behind a BSTR: the length in units, then the units and a NUL.
struct BstrHeader {
  UINT length;
};

std::u16string utf8ToUnits(const xmlChar* text) {
  std::u16string out;
  if (text == nullptr) return out;
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  while (*s != 0) {
    std::uint32_t c = *s;
    int more = 0;
    // The lead byte is tested from the highest range down, as 0xF0 would also pass the lower
    // tests. For the bytes C3 A9, C3 leaves 3 with one byte to follow, and (3 << 6) | 0x29 gives
    // 0xE9.
    if (c >= 0xF0) {
      c &= 0x07;
      more = 3;
    } else if (c >= 0xE0) {
      c &= 0x0F;
      more = 2;
    } else if (c >= 0xC0) {
      c &= 0x1F;
      more = 1;
    }
    ++s;
    // libxml2 hands out well-formed UTF-8 only; a cut sequence ends the text all the same.
    for (int i = 0; i < more; ++i) {
      // The closing NUL fails this test too, so a cut sequence cannot carry the read past the end.
      if ((*s & 0xC0) != 0x80) return out;
      c = (c << 6) | (*s & 0x3F);
      ++s;
    }
    if (c >= 0x10000) {
      // Characters above 0xFFFF become a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which
      // splits into 0x3D and 0x200 and gives D83D DE00.
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

// Empty text still gives a non-null BSTR of length 0, so null here means the allocation failed.
BSTR allocUnits(const std::u16string& units) {
  return SysAllocStringLen(units.data(), static_cast<UINT>(units.size()));
}

HRESULT giveText(BSTR* out, const std::u16string& units) {
  if (out == nullptr) return E_POINTER;
  *out = allocUnits(units);
  return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT giveContent(BSTR* out, const xmlNode* node) {
  // libxml2 allocates this copy and the caller must release it with xmlFree; utf8ToUnits has made
  // its own copy by then. A null content becomes empty text.
  xmlChar* content = xmlNodeGetContent(node);
  const HRESULT hr = giveText(out, utf8ToUnits(content));
  xmlFree(content);
  return hr;
}

// Sole owner of the parsed tree, shared through shared_ptr. Copying is disabled because two owners
// would free the same tree twice.
struct DocState {
  xmlDocPtr doc = nullptr;
  explicit DocState(xmlDocPtr d) : doc(d) {}
  DocState(const DocState&) = delete;
  DocState& operator=(const DocState&) = delete;
  ~DocState() {
    if (doc != nullptr) xmlFreeDoc(doc);
  }
};

template <typename Interface>
class RefCounted : public Interface {
 public:
  // Virtual, so that "delete this" in Release runs the derived destructor and lets go of its
  // DocState.
  virtual ~RefCounted() = default;
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override {
    // The count is kept in a local because the object, and refs with it, may be gone after the
    // delete.
    const ULONG left = --refs;
    if (left == 0) delete this;
    return left;
  }

 private:
  std::atomic<ULONG> refs{1};
};

// Declared early because NodeBase wraps children and siblings, while the Node class it creates is
// itself derived from NodeBase.
HRESULT wrapNode(const std::shared_ptr<DocState>& state, xmlNodePtr node, IXMLDOMNode** out);

// Operations shared by every node, the document among them.
template <typename Interface>
class NodeBase : public RefCounted<Interface> {
 public:
  HRESULT QueryInterface(const GUID& iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown) {
      this->AddRef();
      *out = static_cast<IUnknown*>(this);
      return S_OK;
    }
    return E_NOINTERFACE;
  }

  HRESULT get_nodeName(BSTR* name) override {
    xmlNodePtr n = node();
    // A null node means a document with nothing loaded; it is named and typed like a loaded
    // document.
    switch (n != nullptr ? n->type : XML_DOCUMENT_NODE) {
      case XML_ELEMENT_NODE:
      case XML_ATTRIBUTE_NODE: {
        std::u16string full;
        // libxml2 keeps the prefix apart from the local name, so the qualified name is put
        // together again: prefix "x" and name "item" give "x:item".
        if (n->ns != nullptr && n->ns->prefix != nullptr) {
          full = utf8ToUnits(n->ns->prefix) + u":";
        }
        return giveText(name, full + utf8ToUnits(n->name));
      }
      case XML_TEXT_NODE: return giveText(name, u"#text");
      case XML_CDATA_SECTION_NODE: return giveText(name, u"#cdata-section");
      case XML_COMMENT_NODE: return giveText(name, u"#comment");
      case XML_PI_NODE: return giveText(name, utf8ToUnits(n->name));
      default: return giveText(name, u"#document");
    }
  }

  HRESULT get_nodeValue(VARIANT* value) override {
    if (value == nullptr) return E_POINTER;
    // Overwrites the VARIANT without freeing what it held, so a caller reusing one must run
    // VariantClear first.
    VariantInit(value);
    xmlNodePtr n = node();
    // Elements and documents have no value of their own: the result is VT_NULL with S_FALSE, which
    // FAILED() does not treat as an error.
    if (n == nullptr || n->type == XML_ELEMENT_NODE || n->type == XML_DOCUMENT_NODE) {
      value->vt = VT_NULL;
      return S_FALSE;
    }
    BSTR text = nullptr;
    const HRESULT hr = giveContent(&text, n);
    if (FAILED(hr)) return hr;
    value->vt = VT_BSTR;
    // The VARIANT now owns the string, and VariantClear frees it.
    value->bstrVal = text;
    return S_OK;
  }

  HRESULT get_nodeType(DOMNodeType* type) override {
    if (type == nullptr) return E_POINTER;
    xmlNodePtr n = node();
    switch (n != nullptr ? n->type : XML_DOCUMENT_NODE) {
      case XML_ELEMENT_NODE: *type = NODE_ELEMENT; break;
      case XML_ATTRIBUTE_NODE: *type = NODE_ATTRIBUTE; break;
      case XML_TEXT_NODE: *type = NODE_TEXT; break;
      case XML_CDATA_SECTION_NODE: *type = NODE_CDATA_SECTION; break;
      case XML_ENTITY_REF_NODE: *type = NODE_ENTITY_REFERENCE; break;
      case XML_PI_NODE: *type = NODE_PROCESSING_INSTRUCTION; break;
      case XML_COMMENT_NODE: *type = NODE_COMMENT; break;
      case XML_DTD_NODE: *type = NODE_DOCUMENT_TYPE; break;
      default: *type = NODE_DOCUMENT; break;
    }
    return S_OK;
  }

  HRESULT get_firstChild(IXMLDOMNode** child) override {
    xmlNodePtr n = node();
    return wrapNode(state(), n != nullptr ? n->children : nullptr, child);
  }

  HRESULT get_nextSibling(IXMLDOMNode** sibling) override {
    xmlNodePtr n = node();
    // An attribute has no siblings; libxml2 links the element's attributes through next.
    const bool linked = n != nullptr && n->type != XML_ATTRIBUTE_NODE && n->type != XML_DOCUMENT_NODE;
    return wrapNode(state(), linked ? n->next : nullptr, sibling);
  }

  HRESULT get_childNodes(IXMLDOMNodeList** children) override;
  HRESULT get_attributes(IXMLDOMNamedNodeMap** attributes) override;

  HRESULT get_text(BSTR* text) override {
    xmlNodePtr n = node();
    if (n == nullptr) return giveText(text, u"");
    // For a document the text is that of the root element, so comments and processing instructions
    // outside the root are left out. The content joins all nested text: <a>x<b>y</b></a> gives
    // "xy".
    if (n->type == XML_DOCUMENT_NODE) n = xmlDocGetRootElement(reinterpret_cast<xmlDocPtr>(n));
    if (n == nullptr) return giveText(text, u"");
    return giveContent(text, n);
  }

 protected:
  virtual xmlNodePtr node() const = 0;
  virtual std::shared_ptr<DocState> state() const = 0;
};

// The items of a node: its children, or (attributes) its attribute chain.
template <typename Interface>
class NodeList : public RefCounted<Interface> {
 public:
  // Keeps only the first item and follows the next links on each call, so no copy of the items is
  // made. The shared state keeps the chain valid after the document object is released.
  NodeList(std::shared_ptr<DocState> s, xmlNodePtr first) : docState(std::move(s)), head(first) {}

  HRESULT QueryInterface(const GUID& iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown) {
      this->AddRef();
      *out = static_cast<IUnknown*>(this);
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  HRESULT get_length(LONG* length) override {
    if (length == nullptr) return E_POINTER;
    LONG n = 0;
    // Counted afresh on each call, and get_item also walks from the head, so a loop by index takes
    // quadratic time on long lists.
    for (xmlNodePtr c = head; c != nullptr; c = c->next) ++n;
    *length = n;
    return S_OK;
  }
  HRESULT get_item(LONG index, IXMLDOMNode** out) override {
    // A negative index starts from null and one past the end runs into null; both give S_FALSE and
    // a null item. With three items, index 3 takes three steps and finds nothing.
    xmlNodePtr c = index >= 0 ? head : nullptr;
    for (LONG i = 0; c != nullptr && i < index; ++i) c = c->next;
    return wrapNode(docState, c, out);
  }

 private:
  std::shared_ptr<DocState> docState;
  xmlNodePtr head;
};

template <typename Interface>
HRESULT NodeBase<Interface>::get_childNodes(IXMLDOMNodeList** children) {
  if (children == nullptr) return E_POINTER;
  // A document with nothing loaded gives an empty list and S_OK, not an error.
  xmlNodePtr n = node();
  *children = new (std::nothrow) NodeList<IXMLDOMNodeList>(state(), n != nullptr ? n->children : nullptr);
  return *children != nullptr ? S_OK : E_OUTOFMEMORY;
}

// An xmlAttr begins with the same fields as an xmlNode, next among them, so NodeList can walk the
// attribute chain as if it were made of nodes.
template <typename Interface>
HRESULT NodeBase<Interface>::get_attributes(IXMLDOMNamedNodeMap** attributes) {
  if (attributes == nullptr) return E_POINTER;
  *attributes = nullptr;
  xmlNodePtr n = node();
  // Only elements carry attributes; other kinds return S_FALSE and a null map, while an element
  // without attributes gets a map of length 0.
  if (n == nullptr || n->type != XML_ELEMENT_NODE) return S_FALSE;
  *attributes = new (std::nothrow)
      NodeList<IXMLDOMNamedNodeMap>(state(), reinterpret_cast<xmlNodePtr>(n->properties));
  return *attributes != nullptr ? S_OK : E_OUTOFMEMORY;
}

// One class wraps elements, text, attributes and other kinds alike; get_nodeType tells them apart.
// Each request makes a new wrapper, so two wrappers of the same node have different addresses.
class Node final : public NodeBase<IXMLDOMElement> {
 public:
  Node(std::shared_ptr<DocState> s, xmlNodePtr n) : docState(std::move(s)), self(n) {}

 protected:
  xmlNodePtr node() const override { return self; }
  std::shared_ptr<DocState> state() const override { return docState; }

 private:
  std::shared_ptr<DocState> docState;  // keeps the tree alive while the node is held
  xmlNodePtr self;
};

HRESULT wrapNode(const std::shared_ptr<DocState>& state, xmlNodePtr node, IXMLDOMNode** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // Reaching the end of a chain is not an error: the caller gets S_FALSE and a null pointer, so it
  // has to test the pointer and not just FAILED().
  if (node == nullptr || state == nullptr) return S_FALSE;
  *out = new (std::nothrow) Node(state, node);
  return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

class Document final : public NodeBase<IXMLDOMDocument> {
 public:
  HRESULT QueryInterface(const GUID& iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IXMLDOMDocument) {
      AddRef();
      *out = static_cast<IXMLDOMDocument*>(this);
      return S_OK;
    }
    return E_NOINTERFACE;
  }

  HRESULT loadXML(BSTR text, VARIANT_BOOL* isSuccessful) override {
    if (isSuccessful != nullptr) *isSuccessful = VARIANT_FALSE;
    // The old tree is let go before parsing, so a failed load leaves the document empty. Nodes the
    // caller still holds keep the old tree alive.
    docState.reset();
    const UINT units = text != nullptr ? SysStringLen(text) : 0;
    if (units == 0) return S_FALSE;
    // UTF-16LE bytes, whatever the host's order.
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(units) * 2);
    for (UINT i = 0; i < units; ++i) {
      // Low byte first: the unit 0x0041 becomes 41 00.
      bytes.push_back(static_cast<char>(text[i] & 0xFF));
      bytes.push_back(static_cast<char>(text[i] >> 8));
    }
    // xmlReadMemory takes its size as an int, so a larger size must be turned away before the
    // cast.
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) return S_FALSE;
    // No network, no external entities or DTDs, nothing printed.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    // Without XML_PARSE_RECOVER, text that is not well formed gives no document at all, and the
    // load ends in S_FALSE.
    xmlDocPtr doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr,
                                  "UTF-16LE", options);
    if (doc == nullptr) return S_FALSE;
    docState = std::make_shared<DocState>(doc);
    if (isSuccessful != nullptr) *isSuccessful = VARIANT_TRUE;
    return S_OK;
  }

  HRESULT get_documentElement(IXMLDOMElement** root) override {
    if (root == nullptr) return E_POINTER;
    *root = nullptr;
    if (docState == nullptr) return S_FALSE;
    xmlNodePtr element = xmlDocGetRootElement(docState->doc);
    if (element == nullptr) return S_FALSE;
    *root = new (std::nothrow) Node(docState, element);
    return *root != nullptr ? S_OK : E_OUTOFMEMORY;
  }

 protected:
  xmlNodePtr node() const override {
    // An xmlDoc starts with the same fields as an xmlNode, type and children among them, so
    // NodeBase can treat the document as a node.
    return docState != nullptr ? reinterpret_cast<xmlNodePtr>(docState->doc) : nullptr;
  }
  std::shared_ptr<DocState> state() const override { return docState; }

 private:
  std::shared_ptr<DocState> docState;
};

}  // namespace

HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit) {
  if (reserved != nullptr) return E_INVALIDARG;
  if (coInit != COINIT_MULTITHREADED && coInit != COINIT_APARTMENTTHREADED) return E_INVALIDARG;
  // The count is per thread: the first call gives S_OK and nested ones S_FALSE. Both add to the
  // count, so each needs its own CoUninitialize. The mode is checked but not remembered.
  if (comInitCount++ == 0) {
    xmlInitParser();
    return S_OK;
  }
  return S_FALSE;
}

// A call too many is ignored, so the count cannot go below zero and upset a later CoInitializeEx.
void CoUninitialize() {
  // libxml2's global state stays for the process; it is shared by every thread.
  if (comInitCount > 0) --comInitCount;
}

HRESULT CoCreateInstance(const GUID& clsid, IUnknown* outer, DWORD context, const GUID& iid,
                         LPVOID* out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // Start-up counts per thread, so a thread that has not called CoInitializeEx is refused even
  // when another has.
  if (comInitCount == 0) return CO_E_NOTINITIALIZED;
  if (outer != nullptr) return E_INVALIDARG;
  if (!(clsid == CLSID_DOMDocument) ||
      (context & (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER)) == 0) {
    return REGDB_E_CLASSNOTREG;
  }
  Document* doc = new (std::nothrow) Document();
  if (doc == nullptr) return E_OUTOFMEMORY;
  // QueryInterface adds the caller's reference and Release drops the one from creation: 1, 2, 1 on
  // success. If the interface is unknown the count goes from 1 to 0, the document is deleted and
  // out stays null.
  const HRESULT hr = doc->QueryInterface(iid, out);
  doc->Release();
  return hr;
}

BSTR SysAllocStringLen(LPCWSTR text, UINT length) {
  // Keeps the byte size below 2 GiB, at two bytes per unit plus header and NUL, so the sum cannot
  // wrap even with a 32-bit size_t.
  if (length > 0x3FFFFFF0u) return nullptr;
  void* block = ::operator new(sizeof(BstrHeader) + (static_cast<std::size_t>(length) + 1) * sizeof(WCHAR),
                               std::nothrow);
  if (block == nullptr) return nullptr;
  static_cast<BstrHeader*>(block)->length = length;
  // The BSTR points just past the header. For "ab" the block is a 4-byte length, two units and a
  // NUL, 10 bytes in all, and the pointer is 4 bytes in.
  BSTR units = reinterpret_cast<BSTR>(static_cast<char*>(block) + sizeof(BstrHeader));
  // The copy goes by length, so NULs inside the text are kept. A null text with a length gives
  // that many zero units for the caller to fill.
  if (text != nullptr && length > 0) {
    std::memcpy(units, text, static_cast<std::size_t>(length) * sizeof(WCHAR));
  } else if (length > 0) {
    std::memset(units, 0, static_cast<std::size_t>(length) * sizeof(WCHAR));
  }
  units[length] = 0;
  return units;
}

BSTR SysAllocString(LPCWSTR text) {
  if (text == nullptr) return nullptr;
  UINT n = 0;
  while (text[n] != 0) ++n;
  return SysAllocStringLen(text, n);
}

// Steps back over the header to the start of the block, so the pointer must come from
// SysAllocStringLen or SysAllocString, not from a plain string.
void SysFreeString(BSTR text) {
  if (text == nullptr) return;
  ::operator delete(reinterpret_cast<char*>(text) - sizeof(BstrHeader));
}

// Reads the stored length instead of searching for a NUL, so NULs inside the text are counted.
UINT SysStringLen(BSTR text) {
  if (text == nullptr) return 0;
  return reinterpret_cast<const BstrHeader*>(reinterpret_cast<const char*>(text) -
                                             sizeof(BstrHeader))->length;
}

void VariantInit(VARIANT* value) {
  if (value == nullptr) return;
  value->vt = VT_EMPTY;
  value->bstrVal = nullptr;
}

HRESULT VariantClear(VARIANT* value) {
  if (value == nullptr) return E_POINTER;
  // Only a BSTR owns memory here. Resetting to VT_EMPTY afterwards means a second clear does not
  // free the string again.
  if (value->vt == VT_BSTR) SysFreeString(value->bstrVal);
  VariantInit(value);
  return S_OK;
}
