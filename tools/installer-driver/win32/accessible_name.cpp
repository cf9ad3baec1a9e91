/*
 * Asks oleacc for the client object of a control's window and returns the name it reports for
 * itself, empty when the window is null or either call fails.
 */
#include <oleacc.h>

#include "installer/base/win32/scoped.h"
#include "tools/installer-driver/driver.h"

namespace driver {

std::wstring accessible_name(HWND control) {
    base::ComPtr<IAccessible> object;
    if (!control || FAILED(AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                                      object.out())))
        return std::wstring();
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    // A call that succeeds but gives a null BSTR means the object has no name.
    if (FAILED(object->get_accName(self, &name)) || !name) return std::wstring();
    std::wstring text(name, SysStringLen(name));
    SysFreeString(name);
    return text;
}

}  // namespace driver
