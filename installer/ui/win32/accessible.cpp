/*
 * Answers a screen reader's WM_GETOBJECT for a skinned control by wrapping the system's standard
 * accessible object in an Overlay that replaces only the name, role, state, value and default
 * action that the facts cover, and forwards every other call. answer_get_object binds oleacc
 * lazily through oleacc(), creates the standard object, hands it to a new Overlay and returns the
 * result of LresultFromObject. The Overlay asks the window for visibility, enablement, focus,
 * check state, progress position and field text on every call, so after a change the page only has
 * to call notify_state_change or notify_value_change for readers to ask again.
 */
#include "installer/ui/win32/accessible.h"

#include <oleacc.h>

#include <atomic>
#include <commctrl.h>

#include "installer/base/win32/scoped.h"
#include "installer/base/win32/system_library.h"

namespace ui {
namespace {

// oleacc is no KnownDLL: it is taken from the system folder, and only once a screen
// reader asks for an object.
struct OleaccApi {
    // Either pointer may stay null when binding fails; answer_get_object then returns 0 instead of
    // calling it.
    decltype(&::CreateStdAccessibleObject) create_standard = nullptr;
    decltype(&::LresultFromObject) lresult_from_object = nullptr;
};

const OleaccApi& oleacc() {
    // A function-local static: the binding runs once, on the first call, and C++ makes that first
    // initialization safe when several threads reach it at once.
    static const OleaccApi api = [] {
        // Static as well, so the library outlives the function pointers bound from it for the rest
        // of the process.
        static const base::SystemLibrary library(L"oleacc.dll");
        OleaccApi a;
        library.bind(a.create_standard, "CreateStdAccessibleObject");
        library.bind(a.lresult_from_object, "LresultFromObject");
        return a;
    }();
    return api;
}

// Only the control itself (CHILDID_SELF carried as VT_I4) gets the overlaid answers; every other
// child id goes to the system's object.
bool is_self(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

// The length is passed explicitly, so the BSTR holds exactly the string's size; a null return
// means allocation failed, and callers turn it into E_OUTOFMEMORY.
BSTR copy_bstr(const std::wstring& text) { return SysAllocStringLen(text.data(), static_cast<UINT>(text.size())); }

// Every call is passed to the system's object except those the facts answer. It holds
// the window handle only: a reader may keep the object after the control is gone, and
// then the window's own answers fail as the system's do.
class Overlay final : public IAccessible {
public:
    // The facts are copied into the overlay, so the caller's struct may go away as soon as
    // answer_get_object returns.
    Overlay(HWND hwnd, IAccessible* standard, const AccessibleFacts& facts)
        : hwnd_(hwnd), standard_(standard), facts_(facts) {}

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        // IAccessible derives from IDispatch and IUnknown, so a single pointer answers all three;
        // each successful query adds the reference that COM requires.
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IAccessible) {
            *out = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The count is atomic, so AddRef and Release made on different threads do not lose updates.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    // Deletion happens only here, when the last reference goes; the private destructor keeps the
    // object from being deleted any other way.
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    // IDispatch: readers use the IAccessible methods; the type library is the system's.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { return standard_->GetTypeInfoCount(count); }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override {
        return standard_->GetTypeInfo(index, lcid, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override {
        return standard_->GetIDsOfNames(iid, names, count, lcid, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO* exception, UINT* arg_error) override {
        return standard_->Invoke(id, iid, lcid, flags, params, result, exception, arg_error);
    }

    // IAccessible: what the facts change.
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        // An empty name, or any child id, falls through to the system, which answers with the
        // window text.
        if (!is_self(child) || facts_.name.empty()) return standard_->get_accName(child, name);
        if (!name) return E_POINTER;
        // Pointer checks come first, then the window: once the control is destroyed, the overlay
        // answers E_FAIL instead of the stored name.
        if (!IsWindow(hwnd_)) return E_FAIL;
        *name = copy_bstr(facts_.name);
        return *name ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        // A role of 0 leaves both the role and the state to the system.
        if (!is_self(child) || facts_.role == 0) return standard_->get_accRole(child, role);
        if (!role) return E_POINTER;
        role->vt = VT_I4;
        role->lVal = facts_.role;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        // State is overlaid only together with the role, so the two answers never mix sources.
        if (!is_self(child) || facts_.role == 0) return standard_->get_accState(child, state);
        if (!state) return E_POINTER;
        if (!IsWindow(hwnd_)) return E_FAIL;
        // Told from the window itself: the system's object knows an owner-drawn button
        // as a plain push button and a static as nothing that can be checked or read.
        long flags = 0;
        if (!IsWindowVisible(hwnd_)) flags |= STATE_SYSTEM_INVISIBLE;
        if (!IsWindowEnabled(hwnd_)) flags |= STATE_SYSTEM_UNAVAILABLE;
        // Whether the control is focusable follows its WS_TABSTOP style, which is what Tab
        // actually visits.
        if (GetWindowLongPtrW(hwnd_, GWL_STYLE) & WS_TABSTOP) flags |= STATE_SYSTEM_FOCUSABLE;
        if (GetFocus() == hwnd_) flags |= STATE_SYSTEM_FOCUSED;
        if (facts_.role == ROLE_SYSTEM_CHECKBUTTON && SendMessageW(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED)
            flags |= STATE_SYSTEM_CHECKED;
        if (facts_.role == ROLE_SYSTEM_LINK) flags |= STATE_SYSTEM_LINKED;
        if (facts_.role == ROLE_SYSTEM_PROGRESSBAR || facts_.role == ROLE_SYSTEM_STATICTEXT)
            flags |= STATE_SYSTEM_READONLY;
        state->vt = VT_I4;
        state->lVal = flags;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        // Only progress bars and text fields get an overlaid value; every other role keeps the
        // system's answer.
        const bool bar = facts_.role == ROLE_SYSTEM_PROGRESSBAR, field = facts_.role == ROLE_SYSTEM_TEXT;
        if (!is_self(child) || !(bar || field)) return standard_->get_accValue(child, value);
        if (!value) return E_POINTER;
        if (!IsWindow(hwnd_)) return E_FAIL;
        if (bar) {
            // The bar's position is out of 1000 and is rounded to the nearest percent: 455 gives
            // (455+5)/10 = 46, so "46%", and 454 gives 45.
            const LRESULT permille = SendMessageW(hwnd_, PBM_GETPOS, 0, 0);
            *value = copy_bstr(std::to_wstring((permille + 5) / 10) + L"%");
        } else {
            // A field's value is what it holds (the install folder): read out as typed.
            std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd_)) + 1, L'\0');
            // The buffer has one extra unit for the terminator; resizing to the count
            // GetWindowTextW returns drops that terminator and any shortfall if the text shrank in
            // between.
            text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd_, &text[0], static_cast<int>(text.size()))));
            *value = copy_bstr(text);
        }
        return *value ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        // Only buttons, check boxes and links have an overlaid default action; for other roles the
        // system answers.
        const wchar_t* text = pressable() ? default_action() : nullptr;
        if (!is_self(child) || !text) return standard_->get_accDefaultAction(child, action);
        if (!action) return E_POINTER;
        *action = SysAllocString(text);
        return *action ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        if (!is_self(child) || !pressable()) return standard_->accDoDefaultAction(child);
        // A hidden or disabled control cannot be pressed, so the call fails instead of posting a
        // click.
        if (!IsWindow(hwnd_) || !IsWindowVisible(hwnd_) || !IsWindowEnabled(hwnd_)) return E_FAIL;
        // Posted: the reader's call returns before the page reacts (a press may close it).
        return PostMessageW(hwnd_, BM_CLICK, 0, 0) ? S_OK : E_FAIL;
    }

    // IAccessible: the system's answers.
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override { return standard_->get_accParent(parent); }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override { return standard_->get_accChildCount(count); }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
        return standard_->get_accChild(child, out);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override {
        return standard_->get_accDescription(child, text);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* text) override { return standard_->get_accHelp(child, text); }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
        return standard_->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* text) override {
        return standard_->get_accKeyboardShortcut(child, text);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override { return standard_->get_accFocus(child); }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
        return standard_->get_accSelection(children);
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override { return standard_->accSelect(flags, child); }
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override {
        return standard_->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
        return standard_->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override {
        return standard_->accHitTest(x, y, child);
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override { return standard_->put_accName(child, name); }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
        return standard_->put_accValue(child, value);
    }

private:
    ~Overlay() = default;
    // The roles whose default action is a BM_CLICK posted to the window.
    bool pressable() const {
        return facts_.role == ROLE_SYSTEM_PUSHBUTTON || facts_.role == ROLE_SYSTEM_CHECKBUTTON ||
               facts_.role == ROLE_SYSTEM_LINK;
    }
    // A check box names the change a press would make: a checked box says "Uncheck".
    const wchar_t* default_action() const {
        if (facts_.role == ROLE_SYSTEM_CHECKBUTTON)
            return SendMessageW(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED ? L"Uncheck" : L"Check";
        return facts_.role == ROLE_SYSTEM_LINK ? L"Jump" : L"Press";
    }

    // Starts at 1 for the reference held by the ComPtr in answer_get_object.
    std::atomic<ULONG> references_{1};
    HWND hwnd_;
    // Released together with the overlay when its last reference goes.
    base::ComPtr<IAccessible> standard_;
    AccessibleFacts facts_;
};

}  // namespace

LRESULT answer_get_object(HWND hwnd, WPARAM wparam, LPARAM lparam, const AccessibleFacts& facts) {
    // Only the client object is overlaid; the ids are 32-bit values carried in lparam, so they are
    // compared as LONG, and 0 lets the caller pass the message on.
    if (static_cast<LONG>(lparam) != static_cast<LONG>(OBJID_CLIENT)) return 0;
    const OleaccApi& api = oleacc();
    // Without oleacc there is no object to answer with, so the message is passed on.
    if (!api.create_standard || !api.lresult_from_object) return 0;
    IAccessible* standard = nullptr;
    if (FAILED(api.create_standard(hwnd, OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(&standard))) ||
        !standard)
        return 0;
    // The overlay owns the system's object from here; LresultFromObject takes a
    // reference of its own for the reader.
    base::ComPtr<IAccessible> overlay(new Overlay(hwnd, standard, facts));
    // When this function returns, overlay's own reference is released; the reference that
    // LresultFromObject took keeps the object alive for the reader.
    const LRESULT result = api.lresult_from_object(IID_IAccessible, wparam, overlay.get());
    // A negative result is a failed HRESULT; it is turned into 0 so the caller passes the message
    // on.
    return result < 0 ? 0 : result;
}

// Because the overlay reads live state, these events are all a reader needs to ask again and get
// the new state or value.
void notify_state_change(HWND hwnd) { NotifyWinEvent(EVENT_OBJECT_STATECHANGE, hwnd, OBJID_CLIENT, CHILDID_SELF); }
void notify_value_change(HWND hwnd) { NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, hwnd, OBJID_CLIENT, CHILDID_SELF); }

}  // namespace ui
