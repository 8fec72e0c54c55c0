// The platform's component library and XML document object, as far as the program reads its
// own small XML files: initialise the library per thread, create a DOMDocument, load it from
// text, walk elements, their attributes and text. Built over libxml2; no network access and no
// external entities are ever loaded.
#pragma once

#include <cstdint>

#include "platform/types.h"

// Component library.
inline constexpr DWORD COINIT_MULTITHREADED = 0x0;
inline constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);

// S_OK for the first initialisation of the thread, S_FALSE for a nested one; each success
// is matched by one CoUninitialize.
HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit);
void CoUninitialize();

inline bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i) {
    if (a.Data4[i] != b.Data4[i]) return false;
  }
  return true;
}

inline constexpr GUID CLSID_DOMDocument = {
    0x2933BF90, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
inline constexpr GUID IID_IXMLDOMDocument = {
    0x2933BF81, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
inline constexpr GUID IID_IUnknown = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Strings of the component library: UTF-16, NUL-terminated, with their length kept.
using BSTR = WCHAR*;
BSTR SysAllocString(LPCWSTR text);
BSTR SysAllocStringLen(LPCWSTR text, UINT length);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);

using VARIANT_BOOL = std::int16_t;
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

using VARTYPE = std::uint16_t;
inline constexpr VARTYPE VT_EMPTY = 0;
inline constexpr VARTYPE VT_NULL = 1;
inline constexpr VARTYPE VT_BSTR = 8;

// The values a node gives: empty, null or a string.
struct VARIANT {
  VARTYPE vt;
  BSTR bstrVal;
};
void VariantInit(VARIANT* value);
HRESULT VariantClear(VARIANT* value);

enum DOMNodeType : std::int32_t {
  NODE_INVALID = 0,
  NODE_ELEMENT = 1,
  NODE_ATTRIBUTE = 2,
  NODE_TEXT = 3,
  NODE_CDATA_SECTION = 4,
  NODE_ENTITY_REFERENCE = 5,
  NODE_ENTITY = 6,
  NODE_PROCESSING_INSTRUCTION = 7,
  NODE_COMMENT = 8,
  NODE_DOCUMENT = 9,
  NODE_DOCUMENT_TYPE = 10,
  NODE_DOCUMENT_FRAGMENT = 11,
  NODE_NOTATION = 12,
};

class IUnknown {
 public:
  virtual HRESULT QueryInterface(const GUID& iid, void** out) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

class IXMLDOMNode;

// The children of a node, or the attributes of an element, by index.
class IXMLDOMNodeList : public IUnknown {
 public:
  virtual HRESULT get_length(LONG* length) = 0;
  // S_FALSE and a null node for an index out of range.
  virtual HRESULT get_item(LONG index, IXMLDOMNode** node) = 0;

 protected:
  ~IXMLDOMNodeList() = default;
};

class IXMLDOMNamedNodeMap : public IUnknown {
 public:
  virtual HRESULT get_length(LONG* length) = 0;
  virtual HRESULT get_item(LONG index, IXMLDOMNode** node) = 0;

 protected:
  ~IXMLDOMNamedNodeMap() = default;
};

class IXMLDOMNode : public IUnknown {
 public:
  virtual HRESULT get_nodeName(BSTR* name) = 0;
  // Attributes, text, comments: a VT_BSTR value; elements and documents: VT_NULL.
  virtual HRESULT get_nodeValue(VARIANT* value) = 0;
  virtual HRESULT get_nodeType(DOMNodeType* type) = 0;
  // S_FALSE and a null node when there is none.
  virtual HRESULT get_firstChild(IXMLDOMNode** child) = 0;
  virtual HRESULT get_nextSibling(IXMLDOMNode** sibling) = 0;
  virtual HRESULT get_childNodes(IXMLDOMNodeList** children) = 0;
  // Elements only; S_FALSE and a null map for other nodes.
  virtual HRESULT get_attributes(IXMLDOMNamedNodeMap** attributes) = 0;
  // The text of the node and all below it, entities decoded, white space kept as it stands.
  virtual HRESULT get_text(BSTR* text) = 0;

 protected:
  ~IXMLDOMNode() = default;
};

class IXMLDOMElement : public IXMLDOMNode {
 protected:
  ~IXMLDOMElement() = default;
};

class IXMLDOMDocument : public IXMLDOMNode {
 public:
  // Parses the whole text (UTF-16 units). S_OK and VARIANT_TRUE when it is a well-formed
  // document, else S_FALSE and VARIANT_FALSE with the document left empty.
  virtual HRESULT loadXML(BSTR text, VARIANT_BOOL* isSuccessful) = 0;
  // S_FALSE and null when the document has no root element.
  virtual HRESULT get_documentElement(IXMLDOMElement** root) = 0;

 protected:
  ~IXMLDOMDocument() = default;
};

// Only the DOMDocument class is known. Needs CoInitializeEx on the calling thread.
HRESULT CoCreateInstance(const GUID& clsid, IUnknown* outer, DWORD context, const GUID& iid,
                         LPVOID* out);
