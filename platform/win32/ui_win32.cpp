// The Windows backend of the platform layer, plain Win32 API, Unicode.
//
// Window structure: a hidden-looking application window of zero size owns
// the form and carries the application title, so the task-bar button shows
// the title while the form shows its own caption (an owned window has no
// task-bar button). Minimising the form hides it and minimises the
// application window; restoring that brings the form back.
//
// The form is a plain top-level window whose controls are its children; the
// message loop passes every message through IsDialogMessage, which gives Tab
// and the arrow keys, Enter for the default button, Escape for the cancel
// button and the Alt accelerators. The window procedure answers the few
// dialog-manager messages a plain window does not (DM_GETDEFID,
// WM_NEXTDLGCTL) and keeps the focus across activation.
//
// Texts are UTF-8 in the form's description and converted to UTF-16 here,
// at the edge, and nowhere else.
//
// DPI: the program is per-monitor DPI aware (its manifest says so, and
// Initialize asks for it at run time where the system has the call). The
// form's description is in pixels at 96 DPI; the window scales every
// position, size and the font by the DPI of the monitor it is on, and
// lays itself out again when it moves to a monitor of another DPI
// (WM_DPICHANGED). Every call that newer systems only have is looked up
// at run time, so the program still starts on older Windows.
//
// Placement: after OnShow has placed the form, the window is moved by the
// least amount that keeps it wholly inside the work area of the monitor
// under the pointer.

#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// windows.h first: commctrl.h needs its types.
#include <commctrl.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/ui.h"
#include "platform/work_area.h"
#include "resource.h"

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

namespace ui {
namespace {

constexpr wchar_t kAppClass[] = L"JwwApplication";
constexpr wchar_t kFormClass[] = L"JwwForm";
constexpr int kFirstControlId = 100;   // below it: IDOK, IDCANCEL
constexpr UINT kAppHide = WM_APP + 1;  // the application window leaves the screen again

// UTF-8 to UTF-16; invalid sequences become U+FFFD as the system converts them.
std::wstring Widen(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int wide = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  if (wide <= 0) return {};
  std::wstring out(static_cast<std::size_t>(wide), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out.data(), wide);
  return out;
}

HINSTANCE Instance() {
  return GetModuleHandleW(nullptr);
}

// --- DPI ---------------------------------------------------------------------

constexpr UINT kDesignDpi = 96;

// A routine of a system DLL that older systems may lack; null when absent.
template <typename Fn>
Fn SystemProc(const wchar_t* dll, const char* name) {
  HMODULE module = GetModuleHandleW(dll);
  if (!module) module = LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!module) return nullptr;
  // Through a generic function pointer: the cast between function types is
  // what GetProcAddress is for.
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// Per-monitor awareness, the best the system offers: v2 (Windows 10 1703),
// v1 (Windows 8.1), else system DPI awareness (Vista). The manifest asks
// for the same; where it already took effect these calls fail harmlessly.
void EnableDpiAwareness() {
  using SetContextFn = BOOL(WINAPI*)(HANDLE);
  if (const auto setContext =
          SystemProc<SetContextFn>(L"user32.dll", "SetProcessDpiAwarenessContext")) {
    const HANDLE perMonitorV2 = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4));
    const HANDLE perMonitor = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-3));
    if (setContext(perMonitorV2) || setContext(perMonitor)) return;
    if (GetLastError() == ERROR_ACCESS_DENIED) return;  // set already
  }
  using SetAwarenessFn = HRESULT(WINAPI*)(int);
  if (const auto setAwareness =
          SystemProc<SetAwarenessFn>(L"shcore.dll", "SetProcessDpiAwareness")) {
    const HRESULT hr = setAwareness(2);  // PROCESS_PER_MONITOR_DPI_AWARE
    if (SUCCEEDED(hr) || hr == E_ACCESSDENIED) return;
  }
  using SetAwareFn = BOOL(WINAPI*)();
  if (const auto setAware = SystemProc<SetAwareFn>(L"user32.dll", "SetProcessDPIAware")) {
    setAware();
  }
}

// The system's DPI, for systems without per-monitor DPI.
UINT SystemDpi() {
  UINT dpi = kDesignDpi;
  if (HDC screen = GetDC(nullptr)) {
    const int got = GetDeviceCaps(screen, LOGPIXELSY);
    if (got > 0) dpi = static_cast<UINT>(got);
    ReleaseDC(nullptr, screen);
  }
  return dpi;
}

UINT MonitorDpi(HMONITOR monitor) {
  using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  static const auto getDpiForMonitor =
      SystemProc<GetDpiForMonitorFn>(L"shcore.dll", "GetDpiForMonitor");
  UINT x = 0, y = 0;
  if (monitor && getDpiForMonitor && SUCCEEDED(getDpiForMonitor(monitor, 0, &x, &y)) && y > 0) {
    return y;  // MDT_EFFECTIVE_DPI
  }
  return SystemDpi();
}

// The outer rectangle for a client rectangle at a DPI.
void AdjustForDpi(RECT& rc, DWORD style, DWORD exStyle, UINT dpi) {
  using AdjustFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  static const auto adjustForDpi = SystemProc<AdjustFn>(L"user32.dll", "AdjustWindowRectExForDpi");
  if (adjustForDpi && adjustForDpi(&rc, style, FALSE, exStyle, dpi)) return;
  AdjustWindowRectEx(&rc, style, FALSE, exStyle);
}

// The work area of the monitor under the pointer.
Rect PointerWorkArea() {
  POINT pt{};
  GetCursorPos(&pt);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  RECT rc{};
  if (GetMonitorInfoW(MonitorFromPoint(pt, MONITOR_DEFAULTTONEAREST), &info)) {
    rc = info.rcWork;
  } else if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &rc, 0)) {
    rc = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }
  return Rect{rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top};
}

// The application object's state: one per process by nature.
struct AppState {
  std::wstring Title;
  HWND Window = nullptr;
  TForm* MainForm = nullptr;
  bool Minimized = false;  // the form is hidden with the minimised application
  bool ClassesRegistered = false;
};
AppState& App() {
  static AppState state;
  return state;
}

LRESULT CALLBACK AppWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK FormWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

bool RegisterClasses() {
  AppState& app = App();
  if (app.ClassesRegistered) return true;
  const HINSTANCE instance = Instance();
  const auto loadIcon = [instance](int metricX, int metricY) {
    return static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(JWW_IDI_MAIN), IMAGE_ICON,
                                         GetSystemMetrics(metricX), GetSystemMetrics(metricY),
                                         LR_DEFAULTCOLOR));
  };
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hIcon = loadIcon(SM_CXICON, SM_CYICON);
  wc.hIconSm = loadIcon(SM_CXSMICON, SM_CYSMICON);

  wc.lpfnWndProc = AppWndProc;
  wc.lpszClassName = kAppClass;
  if (!RegisterClassExW(&wc)) return false;

  wc.lpfnWndProc = FormWndProc;
  wc.lpszClassName = kFormClass;
  wc.hbrBackground = nullptr;  // the form paints its own colour
  if (!RegisterClassExW(&wc)) return false;
  app.ClassesRegistered = true;
  return true;
}

// The application window: zero size, visible, so that it has the task-bar
// button; it is placed far off the screen so that no window manager shows
// a frame for it.
HWND CreateAppWindow() {
  AppState& app = App();
  if (app.Window) return app.Window;
  if (!RegisterClasses()) return nullptr;
  app.Window =
      CreateWindowExW(0, kAppClass, app.Title.c_str(),
                      WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX, -32000,
                      -32000, 0, 0, nullptr, nullptr, Instance(), nullptr);
  return app.Window;
}

}  // namespace

// ---------------------------------------------------------------------------
// The form's window

struct TForm::Impl {
  // One control window. A radio group is a group box plus one window per item.
  struct Control {
    std::size_t DescIndex = 0;  // index into FormSpec::Controls
    HWND Window = nullptr;
    std::vector<HWND> Items;  // radio group: the item buttons, in order
  };

  TForm* Owner = nullptr;
  HWND Window = nullptr;
  HFONT Font = nullptr;
  HBRUSH Brush = nullptr;
  COLORREF Color = 0;
  std::vector<Control> Controls;  // in tab order
  HWND DefaultButton = nullptr;
  HWND FocusKept = nullptr;   // the control to focus when the form is activated
  HWND DefLooking = nullptr;  // the push button that shows the default frame
  int Left = 0, Top = 0;      // outer rectangle before the window exists
  UINT Dpi = kDesignDpi;      // the layout's DPI: the monitor's the window is on
  bool Closing = false;

  ~Impl() {
    if (Window) DestroyWindow(Window);
    if (Font) DeleteObject(Font);
    if (Brush) DeleteObject(Brush);
  }

  // No WS_CLIPCHILDREN: a group box paints only its frame and caption, and
  // the form's background has to show through the rest of it.
  DWORD Style() const {
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    if (Owner->Description().MinimizeBox) style |= WS_MINIMIZEBOX;
    if (Owner->Description().MaximizeBox) style |= WS_MAXIMIZEBOX;
    return style;
  }
  static constexpr DWORD kExStyle = WS_EX_WINDOWEDGE | WS_EX_CONTROLPARENT;

  // A length of the description (96 DPI) at the layout's DPI.
  int Scale(int pixels) const { return MulDiv(pixels, static_cast<int>(Dpi), kDesignDpi); }

  // Outer size for the client size of the description.
  SIZE OuterSize() const {
    RECT rc{0, 0, Scale(Owner->Description().ClientWidth),
            Scale(Owner->Description().ClientHeight)};
    AdjustForDpi(rc, Style(), kExStyle, Dpi);
    return SIZE{rc.right - rc.left, rc.bottom - rc.top};
  }

  bool Create(HWND ownerWindow);
  void MakeFont();
  void FitClient();
  void CreateControls();
  void LayoutControls();
  void LayoutRadioItems(const ControlSpec& desc, const Control& control);
  void ApplyDpi(UINT dpi, const RECT* suggested);
  void KeepOnWorkArea();
  const Control* FindControl(std::string_view name) const;
  const ControlSpec* SpecOfId(int id) const;
  void UpdateDefaultLook();
  HWND FirstTabStop() const;
};

// The window is made on the monitor under the pointer, where OnShow will
// place it, and laid out at that monitor's DPI: the design position is
// taken from that monitor's top-left corner.
bool TForm::Impl::Create(HWND ownerWindow) {
  const FormSpec& desc = Owner->Description();
  Color = RGB(desc.Color.R, desc.Color.G, desc.Color.B);
  Brush = CreateSolidBrush(Color);
  POINT pt{};
  GetCursorPos(&pt);
  const HMONITOR monitor = MonitorFromPoint(pt, MONITOR_DEFAULTTONEAREST);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (GetMonitorInfoW(monitor, &info)) {
    Left += info.rcMonitor.left;
    Top += info.rcMonitor.top;
  }
  Dpi = MonitorDpi(monitor);
  MakeFont();

  const SIZE outer = OuterSize();
  Window = CreateWindowExW(kExStyle, kFormClass, Widen(desc.Caption).c_str(), Style(), Left, Top,
                           outer.cx, outer.cy, ownerWindow, nullptr, Instance(), this);
  if (!Window) return false;
  FitClient();
  CreateControls();
  // Always underline the accelerator letters and show the focus.
  SendMessageW(Window, WM_UPDATEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEACCEL | UISF_HIDEFOCUS), 0);
  return true;
}

// The form's font at the layout's DPI. The character height, whatever its
// sign in the description: a negative lfHeight asks for the character
// height rather than the cell height.
void TForm::Impl::MakeFont() {
  const FontSpec& font = Owner->Description().Font;
  const int height = Scale(font.Height < 0 ? -font.Height : font.Height);
  Font = CreateFontW(-height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                     static_cast<DWORD>(font.Charset), OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                     DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, Widen(font.Name).c_str());
}

// The outer size for the scaled client size; should the system's frame
// metrics differ from what the adjustment assumed, corrected until the
// client area is exact.
void TForm::Impl::FitClient() {
  const SIZE outer = OuterSize();
  SetWindowPos(Window, nullptr, 0, 0, outer.cx, outer.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT client{};
  GetClientRect(Window, &client);
  const int dx = Scale(Owner->Description().ClientWidth) - (client.right - client.left);
  const int dy = Scale(Owner->Description().ClientHeight) - (client.bottom - client.top);
  if (dx != 0 || dy != 0) {
    SetWindowPos(Window, nullptr, 0, 0, outer.cx + dx, outer.cy + dy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// Controls are created in tab order, which the dialog manager follows. A
// radio group's items come at its place in that order; the group boxes
// come last, at the bottom of the z-order, so that they never paint over
// the items that lie on them. WS_GROUP ends each group: the arrow keys
// move among one radio group's items only.
void TForm::Impl::CreateControls() {
  const FormSpec& desc = Owner->Description();
  std::vector<std::size_t> order(desc.Controls.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&desc](std::size_t a, std::size_t b) {
    return desc.Controls[a].TabOrder < desc.Controls[b].TabOrder;
  });

  const HINSTANCE instance = Instance();
  const auto make = [&](const wchar_t* cls, const std::wstring& text, DWORD style, int x, int y,
                        int w, int h, int id) {
    HWND child = CreateWindowExW(
        0, cls, text.c_str(), WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style, x, y, w, h, Window,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    if (child) SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(Font), FALSE);
    return child;
  };

  int nextId = kFirstControlId;
  bool haveDefault = false, haveCancel = false;
  for (std::size_t index : order) {
    const ControlSpec& cs = desc.Controls[index];
    Control control;
    control.DescIndex = index;
    if (cs.Kind == ControlKind::Button) {
      int id = nextId++;
      if (cs.Default && !haveDefault) {
        id = IDOK;
        haveDefault = true;
      } else if (cs.Cancel && !haveCancel) {
        id = IDCANCEL;
        haveCancel = true;
      }
      const DWORD kind = cs.Default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
      control.Window =
          make(L"BUTTON", Widen(cs.Caption), WS_TABSTOP | WS_GROUP | kind, 0, 0, 0, 0, id);
      if (cs.Default && id == IDOK) DefaultButton = control.Window;
    } else {
      control.Items.reserve(cs.Items.size());
      for (std::size_t item = 0; item < cs.Items.size(); ++item) {
        DWORD style = BS_AUTORADIOBUTTON;
        if (item == 0) style |= WS_GROUP;
        control.Items.push_back(
            make(L"BUTTON", Widen(cs.Items[item]), style, 0, 0, 0, 0, nextId++));
      }
      const int selected =
          cs.ItemIndex >= 0 && static_cast<std::size_t>(cs.ItemIndex) < control.Items.size()
              ? cs.ItemIndex
              : -1;
      for (std::size_t item = 0; item < control.Items.size(); ++item) {
        const bool on = static_cast<int>(item) == selected;
        SendMessageW(control.Items[item], BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
      }
      // One tab stop per group: the checked item, else the first.
      if (!control.Items.empty()) {
        HWND stop = control.Items[selected >= 0 ? static_cast<std::size_t>(selected) : 0];
        SetWindowLongPtrW(stop, GWL_STYLE, GetWindowLongPtrW(stop, GWL_STYLE) | WS_TABSTOP);
      }
    }
    Controls.push_back(std::move(control));
  }
  // The frames of the radio groups, last.
  for (Control& control : Controls) {
    const ControlSpec& cs = desc.Controls[control.DescIndex];
    if (cs.Kind != ControlKind::RadioGroup) continue;
    control.Window =
        make(L"BUTTON", Widen(cs.Caption), BS_GROUPBOX | WS_GROUP, 0, 0, 0, 0, nextId++);
  }
  LayoutControls();
  DefLooking = DefaultButton;
  FocusKept = FirstTabStop();
}

// Every control at its description's place, scaled to the layout's DPI.
void TForm::Impl::LayoutControls() {
  const FormSpec& desc = Owner->Description();
  for (const Control& control : Controls) {
    const ControlSpec& cs = desc.Controls[control.DescIndex];
    if (control.Window) {
      SetWindowPos(control.Window, nullptr, Scale(cs.Left), Scale(cs.Top), Scale(cs.Width),
                   Scale(cs.Height), SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (cs.Kind == ControlKind::RadioGroup) LayoutRadioItems(cs, control);
  }
}

// The window has moved to a monitor of another DPI: a new font, every
// control again, and the rectangle that the system suggests for the new
// size (it keeps the window where the user put it).
void TForm::Impl::ApplyDpi(UINT dpi, const RECT* suggested) {
  if (!Window || dpi == 0 || dpi == Dpi) return;
  Dpi = dpi;
  const HFONT old = Font;
  MakeFont();
  for (const Control& control : Controls) {
    if (control.Window)
      SendMessageW(control.Window, WM_SETFONT, reinterpret_cast<WPARAM>(Font), FALSE);
    for (HWND item : control.Items) {
      SendMessageW(item, WM_SETFONT, reinterpret_cast<WPARAM>(Font), FALSE);
    }
  }
  if (old) DeleteObject(old);
  if (suggested) {
    SetWindowPos(Window, nullptr, suggested->left, suggested->top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  FitClient();
  LayoutControls();
  InvalidateRect(Window, nullptr, TRUE);
}

// Moves the window by the least amount that puts it wholly inside the work
// area of the monitor under the pointer (so not under the task bar).
void TForm::Impl::KeepOnWorkArea() {
  RECT rc{};
  if (!Window || !GetWindowRect(Window, &rc)) return;
  const Rect now{rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top};
  const Rect inside = KeepInside(now, PointerWorkArea());
  if (inside.Left == now.Left && inside.Top == now.Top) return;
  SetWindowPos(Window, nullptr, inside.Left, inside.Top, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  Left = inside.Left;
  Top = inside.Top;
}

// The items fill the group box in one column below the caption, each of
// equal height: the usable height is the box's height less the caption's
// text height and 5 pixels, the items share it evenly, and the remainder
// is split above and below. Items start 8 pixels from the box's left edge
// and are as wide as the box less 10 pixels. All lengths at the layout's
// DPI; the text height is the scaled font's own.
void TForm::Impl::LayoutRadioItems(const ControlSpec& desc, const Control& control) {
  const int count = static_cast<int>(control.Items.size());
  if (count == 0) return;
  int textHeight = Scale(13);
  if (HDC dc = GetDC(Window)) {
    const HGDIOBJ old = SelectObject(dc, Font);
    TEXTMETRICW tm{};
    if (GetTextMetricsW(dc, &tm)) textHeight = tm.tmHeight;
    SelectObject(dc, old);
    ReleaseDC(Window, dc);
  }
  const int usable = Scale(desc.Height) - textHeight - Scale(5);
  const int itemHeight = usable / count;
  const int topMargin = textHeight + Scale(1) + (usable % count) / 2;
  const int itemWidth = Scale(desc.Width) - Scale(10);
  for (int i = 0; i < count; ++i) {
    SetWindowPos(control.Items[static_cast<std::size_t>(i)], nullptr, Scale(desc.Left) + Scale(8),
                 Scale(desc.Top) + topMargin + i * itemHeight, itemWidth, itemHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

const TForm::Impl::Control* TForm::Impl::FindControl(std::string_view name) const {
  for (const Control& control : Controls) {
    if (Owner->Description().Controls[control.DescIndex].Name == name) return &control;
  }
  return nullptr;
}

const ControlSpec* TForm::Impl::SpecOfId(int id) const {
  for (const Control& control : Controls) {
    if (control.Window && GetDlgCtrlID(control.Window) == id) {
      return &Owner->Description().Controls[control.DescIndex];
    }
  }
  return nullptr;
}

HWND TForm::Impl::FirstTabStop() const {
  return Window ? GetNextDlgTabItem(Window, nullptr, FALSE) : nullptr;
}

// A focused push button shows the default frame and Enter clicks it; with
// the focus elsewhere the form's default button has it.
void TForm::Impl::UpdateDefaultLook() {
  if (!Window) return;
  HWND focus = GetFocus();
  HWND want = DefaultButton;
  if (focus && GetParent(focus) == Window &&
      (SendMessageW(focus, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
    want = focus;
  }
  if (want == DefLooking) return;
  if (DefLooking) SendMessageW(DefLooking, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  if (want) SendMessageW(want, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  DefLooking = want;
}

namespace {

TForm::Impl* ImplOf(HWND hwnd) {
  return reinterpret_cast<TForm::Impl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

LRESULT CALLBACK FormWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  TForm::Impl* self = ImplOf(hwnd);
  if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);

  switch (msg) {
    case WM_ERASEBKGND: {
      RECT rc{};
      GetClientRect(hwnd, &rc);
      FillRect(reinterpret_cast<HDC>(wParam), &rc, self->Brush);
      return 1;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      const HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, self->Color);
      return reinterpret_cast<LRESULT>(self->Brush);
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      const int code = HIWORD(wParam);
      if (code != BN_CLICKED) break;
      // IDCANCEL also arrives from the Escape key, IDOK from Enter; each
      // counts only while its button is there and enabled.
      if (const ControlSpec* cs = self->SpecOfId(id)) {
        HWND button = GetDlgItem(hwnd, id);
        if (button && IsWindowEnabled(button)) self->Owner->OnClick(cs->Name);
        return 0;
      }
      // A radio item: the checked one becomes the group's tab stop.
      HWND item = reinterpret_cast<HWND>(lParam);
      for (const TForm::Impl::Control& control : self->Controls) {
        if (std::find(control.Items.begin(), control.Items.end(), item) == control.Items.end()) {
          continue;
        }
        for (HWND other : control.Items) {
          LONG_PTR style = GetWindowLongPtrW(other, GWL_STYLE);
          style = other == item ? (style | WS_TABSTOP) : (style & ~LONG_PTR{WS_TABSTOP});
          SetWindowLongPtrW(other, GWL_STYLE, style);
        }
      }
      return 0;
    }
    case DM_GETDEFID:
      if (self->DefaultButton) return MAKELRESULT(GetDlgCtrlID(self->DefaultButton), DC_HASDEFID);
      return 0;
    case WM_NEXTDLGCTL: {
      HWND next = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                                 : GetNextDlgTabItem(hwnd, GetFocus(), wParam != 0);
      if (next) SetFocus(next);
      self->UpdateDefaultLook();
      return 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(hwnd, focus)) self->FocusKept = focus;
      } else if (!HIWORD(wParam)) {  // not minimised
        SetFocus(self->FocusKept ? self->FocusKept : self->FirstTabStop());
        self->UpdateDefaultLook();
      }
      return 0;
    case WM_SETFOCUS:
      if (self->FocusKept && IsWindow(self->FocusKept)) SetFocus(self->FocusKept);
      return 0;
    case WM_SYSCOMMAND:
      // The form minimises with the application (see the application
      // window's WM_SIZE).
      if ((wParam & 0xFFF0) == SC_MINIMIZE && App().Window) {
        ShowWindow(App().Window, SW_MINIMIZE);
        return 0;
      }
      break;
    case WM_DPICHANGED:
      // The new DPI in both words of wParam; lParam the suggested rectangle.
      self->ApplyDpi(HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_CLOSE:
      self->Owner->Close();
      return 0;
    case WM_ENDSESSION:
      // The session ends: close as the user would, so the file is written.
      if (wParam) self->Owner->Close();
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      self->Window = nullptr;
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND FormWindowOf(TForm* form) {
  return form && form->impl() ? form->impl()->Window : nullptr;
}

LRESULT CALLBACK AppWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND form = FormWindowOf(App().MainForm);
  switch (msg) {
    case WM_CLOSE:  // the task-bar button's Close
      if (App().MainForm) App().MainForm->Close();
      return 0;
    case WM_ACTIVATE:
      // Activation belongs to the form, not to the invisible owner.
      if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam) && form && IsWindowVisible(form)) {
        SetActiveWindow(form);
        return 0;
      }
      break;
    case WM_SIZE:
      if (wParam == SIZE_MINIMIZED) {
        // Minimised, from the form or from the task bar: the form leaves the
        // screen, keeping the control that had the focus.
        if (form && IsWindowVisible(form)) {
          HWND focus = GetFocus();
          if (focus && IsChild(form, focus)) App().MainForm->impl()->FocusKept = focus;
          ShowWindow(form, SW_HIDE);
          App().Minimized = true;
        }
      } else if (App().Minimized) {
        // Restored: the form comes back, and the application window goes
        // back off the screen with no size.
        App().Minimized = false;
        PostMessageW(hwnd, kAppHide, 0, 0);
        if (form) {
          ShowWindow(form, SW_SHOW);
          SetForegroundWindow(form);
        }
      }
      break;
    case kAppHide:  // after the restore has settled
      SetWindowPos(hwnd, nullptr, -32000, -32000, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

// ---------------------------------------------------------------------------
// TForm

TForm::TForm(FormSpec desc) : desc_(std::move(desc)), impl_(std::make_unique<Impl>()) {
  impl_->Owner = this;
  impl_->Left = desc_.Left;
  impl_->Top = desc_.Top;
}

TForm::~TForm() {
  if (App().MainForm == this) App().MainForm = nullptr;
}

int TForm::Left() const {
  RECT rc{};
  if (impl_->Window && GetWindowRect(impl_->Window, &rc)) return rc.left;
  return impl_->Left;
}

int TForm::Top() const {
  RECT rc{};
  if (impl_->Window && GetWindowRect(impl_->Window, &rc)) return rc.top;
  return impl_->Top;
}

int TForm::Width() const {
  RECT rc{};
  if (impl_->Window && GetWindowRect(impl_->Window, &rc)) return rc.right - rc.left;
  return impl_->OuterSize().cx;
}

void TForm::SetLeft(int left) {
  impl_->Left = left;
  if (impl_->Window) {
    SetWindowPos(impl_->Window, nullptr, left, Top(), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void TForm::SetTop(int top) {
  impl_->Top = top;
  if (impl_->Window) {
    SetWindowPos(impl_->Window, nullptr, Left(), top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

int TForm::ItemIndex(std::string_view radio) const {
  const Impl::Control* control = impl_->FindControl(radio);
  if (!control) return -1;
  const ControlSpec& cs = desc_.Controls[control->DescIndex];
  if (cs.Kind != ControlKind::RadioGroup) return -1;
  if (!impl_->Window) {
    return cs.ItemIndex >= 0 && static_cast<std::size_t>(cs.ItemIndex) < cs.Items.size()
               ? cs.ItemIndex
               : -1;
  }
  for (std::size_t i = 0; i < control->Items.size(); ++i) {
    if (SendMessageW(control->Items[i], BM_GETCHECK, 0, 0) == BST_CHECKED) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// OnClose runs once; then the form leaves the screen. The windows are
// destroyed when the message loop has ended, not from inside one of their
// own handlers.
void TForm::Close() {
  if (impl_->Closing) return;
  impl_->Closing = true;
  OnClose();
  if (impl_->Window) ShowWindow(impl_->Window, SW_HIDE);
  if (App().MainForm == this) PostQuitMessage(0);
}

// ---------------------------------------------------------------------------
// Application

void Application::Initialize() {
  EnableDpiAwareness();
  INITCOMMONCONTROLSEX icc{};
  icc.dwSize = sizeof icc;
  icc.dwICC = ICC_STANDARD_CLASSES;
  InitCommonControlsEx(&icc);
  RegisterClasses();
}

void Application::SetTitle(std::string_view title) {
  AppState& app = App();
  app.Title = Widen(title);
  if (app.Window) SetWindowTextW(app.Window, app.Title.c_str());
}

std::filesystem::path Application::ExeName() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size = static_cast<DWORD>(buffer.size());
    const DWORD got = GetModuleFileNameW(nullptr, buffer.data(), size);
    if (got == 0) return {};
    if (got < size) {
      buffer.resize(got);
      return std::filesystem::path(buffer);
    }
    if (buffer.size() >= 32768) return {};  // longer than any Windows path
    buffer.resize(buffer.size() * 2);
  }
}

int Application::Run(TForm& mainForm) {
  AppState& app = App();
  app.MainForm = &mainForm;
  TForm::Impl& form = *mainForm.impl();
  if (form.Closing) return 0;

  HWND owner = CreateAppWindow();
  if (!form.Window && !form.Create(owner)) return 1;
  if (owner) ShowWindow(owner, SW_SHOWNOACTIVATE);

  // OnShow sees the form with its size but not yet on the screen, so that
  // it can place it before it appears; then it is kept on the work area.
  mainForm.OnShow();
  int exitCode = 0;
  if (!form.Closing) {
    form.KeepOnWorkArea();
    ShowWindow(form.Window, SW_SHOWNORMAL);
    SetForegroundWindow(form.Window);
    SetFocus(form.FocusKept ? form.FocusKept : form.FirstTabStop());
    form.UpdateDefaultLook();

    MSG msg{};
    for (;;) {
      const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
      if (got == 0) {
        exitCode = static_cast<int>(msg.wParam);
        break;
      }
      if (got == -1) break;
      if (!form.Window || !IsDialogMessageW(form.Window, &msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      form.UpdateDefaultLook();
    }
  }
  if (form.Window) DestroyWindow(form.Window);
  if (app.Window) {
    DestroyWindow(app.Window);
    app.Window = nullptr;
  }
  app.MainForm = nullptr;
  return exitCode;
}

// ---------------------------------------------------------------------------
// Pointer and keyboard

Point CursorPos() {
  POINT pt{};
  if (!GetCursorPos(&pt)) return {};
  return Point{static_cast<int>(pt.x), static_cast<int>(pt.y)};
}

// The high bit of the key state is set while the key is down.
bool EscapeDown() {
  return GetAsyncKeyState(VK_ESCAPE) < 0;
}

// ---------------------------------------------------------------------------
// The message box

// Owned by the form while it is still there, so that the form takes no
// input meanwhile; by no window once the form is gone.
void ShowError(std::string_view captionUtf8, std::string_view textUtf8) {
  HWND owner = nullptr;
  if (App().MainForm && App().MainForm->impl()->Window &&
      IsWindow(App().MainForm->impl()->Window)) {
    owner = App().MainForm->impl()->Window;
  }
  MessageBoxW(owner, Widen(textUtf8).c_str(), Widen(captionUtf8).c_str(),
              MB_OK | MB_ICONERROR | MB_SETFOREGROUND | (owner ? 0u : MB_TASKMODAL));
}

// A system error code in the user's language, through the wide call (the
// narrow one answers in the ANSI code page); other codes as the library
// words them.
std::string SystemErrorText(const std::error_code& code) {
  if (code.category() != std::system_category()) return code.message();
  wchar_t* text = nullptr;
  const DWORD size = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code.value()), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring wide;
  if (size > 0 && text != nullptr) wide.assign(text, size);
  if (text != nullptr) LocalFree(text);
  // The system's text ends in CR LF (and at times a full stop before it).
  while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' '))
    wide.pop_back();
  if (wide.empty()) return code.message();
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                                    0, nullptr, nullptr);
  if (n <= 0) return code.message();
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

}  // namespace ui
