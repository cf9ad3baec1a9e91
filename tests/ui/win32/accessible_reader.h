#pragma once
// Reads a control back the way a screen reader does: the accessible object of its window
// through oleacc, its name, role, state and value.
#include <windows.h>
#include <oleacc.h>

#include <string>

namespace uitest {

struct AccessibleReading {
    bool found = false;
    std::wstring name;
    long role = 0;
    long state = 0;
    std::wstring value;
    std::wstring action;
};

inline std::wstring take(BSTR text) {
    std::wstring s = text ? std::wstring(text, SysStringLen(text)) : std::wstring();
    SysFreeString(text);
    return s;
}

// Call it on the window's thread, with COM started there (as the installer's thread has).
inline AccessibleReading read_accessible(HWND control, bool do_default_action = false) {
    AccessibleReading r;
    IAccessible* object = nullptr;
    if (FAILED(AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                          reinterpret_cast<void**>(&object))) ||
        !object)
        return r;
    r.found = true;
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR text = nullptr;
    if (SUCCEEDED(object->get_accName(self, &text))) r.name = take(text);
    VARIANT out;
    VariantInit(&out);
    if (SUCCEEDED(object->get_accRole(self, &out)) && out.vt == VT_I4) r.role = out.lVal;
    VariantInit(&out);
    if (SUCCEEDED(object->get_accState(self, &out)) && out.vt == VT_I4) r.state = out.lVal;
    text = nullptr;
    if (object->get_accValue(self, &text) == S_OK) r.value = take(text);
    text = nullptr;
    if (object->get_accDefaultAction(self, &text) == S_OK) r.action = take(text);
    if (do_default_action) object->accDoDefaultAction(self);
    object->Release();
    return r;
}

}  // namespace uitest
