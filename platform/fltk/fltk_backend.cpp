// The Linux/X11 backend of the platform interface, on FLTK.
//
// The form is rendered from its FormSpec: a fixed-size window, push buttons
// with their default / cancel roles and '&' accelerators, and a radio group
// drawn as a captioned group box whose items behave as on the desktop the
// dialog was designed for (Tab reaches only the selected item, the arrow
// keys move the selection within the group).
//
// Placement works on the outer frame: the window manager's frame extents are
// asked for before the window is mapped (_NET_REQUEST_FRAME_EXTENTS), so
// that OnShow sees the outer width and the window appears where it placed
// it, and they are read again once the window is mapped.

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Pixmap.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Round_Button.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fontconfig/fontconfig.h>
#include <time.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/escape_poll.h"
#include "platform/ui.h"
#include "platform/work_area.h"

// The program's icon art (XPM, 16 colours).
#include "platform/icon/icon16.xpm"
#include "platform/icon/icon32.xpm"

namespace ui {

namespace {

// The Escape key for the store writer's checks (see escape_poll.h): asked
// for on a connection of its own to the X server, so that a query can go
// out and its answer be taken later without waiting, and without touching
// the event queue of the toolkit's connection. The key state is the
// server's, the same on every connection. Where that connection cannot be
// opened or breaks, the toolkit's connection answers, each query waited for
// (and asked for only once the answer at hand is kFresh old).
KeyCode EscapeCode() {
  static const KeyCode code = XKeysymToKeycode(fl_display, XK_Escape);
  return code;
}

bool EscapeIn(const uint8_t* keys) {
  const KeyCode code = EscapeCode();
  return code != 0 && (keys[code / 8] & (1u << (code % 8))) != 0;
}

class XcbKeyQuery final : public TKeyQuery {
 public:
  bool Open(const char* display) {
    Close();
    xcb_connection_t* c = xcb_connect(display, nullptr);
    if (xcb_connection_has_error(c) != 0) {
      xcb_disconnect(c);
      return false;
    }
    conn_ = c;
    return true;
  }
  void Close() {
    if (conn_ != nullptr) xcb_disconnect(conn_);
    conn_ = nullptr;
  }
  // Open and not broken.
  bool Works() const { return conn_ != nullptr && xcb_connection_has_error(conn_) == 0; }

  void Ask() override {
    cookie_ = xcb_query_keymap(conn_);
    xcb_flush(conn_);
  }
  bool Poll(bool& down) override {
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (xcb_poll_for_reply(conn_, cookie_.sequence, &reply, &error) == 0) return false;
    down = Take(static_cast<xcb_query_keymap_reply_t*>(reply), error);
    return true;
  }
  bool Wait() override {
    xcb_generic_error_t* error = nullptr;
    return Take(xcb_query_keymap_reply(conn_, cookie_, &error), error);
  }
  void Drop() override { xcb_discard_reply(conn_, cookie_.sequence); }

 private:
  // An error answers "not down" (a broken connection: once; the next check
  // asks on the toolkit's connection).
  static bool Take(xcb_query_keymap_reply_t* reply, xcb_generic_error_t* error) {
    const bool down = reply != nullptr && EscapeIn(reply->keys);
    std::free(reply);
    std::free(error);
    return down;
  }

  xcb_connection_t* conn_ = nullptr;
  xcb_query_keymap_cookie_t cookie_{};
};

class XlibKeyQuery final : public TKeyQuery {
 public:
  void Ask() override {}
  bool Poll(bool&) override { return false; }
  bool Wait() override {
    char keys[32] = {};
    XQueryKeymap(fl_display, keys);
    return EscapeIn(reinterpret_cast<const uint8_t*>(keys));
  }
  void Drop() override {}
};

XcbKeyQuery g_xcbKeys;
XlibKeyQuery g_xlibKeys;
TEscapePoll g_escapeXcb;
TEscapePoll g_escapeXlib(TEscapePoll::kFresh);

void ForgetEscape() {
  g_escapeXcb.Forget(g_xcbKeys);
  g_escapeXlib.Forget(g_xlibKeys);
}

std::string g_title;

struct Extents {
  int Left = 0, Right = 0, Top = 0, Bottom = 0;
  bool Known = false;
};

Atom AtomOf(const char* name) {
  return XInternAtom(fl_display, name, False);
}

// Is a window manager running that follows the desktop conventions?
bool HaveWindowManager() {
  Atom type = None;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  const Window root = RootWindow(fl_display, fl_screen);
  bool found = false;
  if (XGetWindowProperty(fl_display, root, AtomOf("_NET_SUPPORTING_WM_CHECK"), 0, 1, False,
                         XA_WINDOW, &type, &format, &n, &after, &data) == Success &&
      data != nullptr) {
    found = n == 1;
  }
  if (data != nullptr) XFree(data);
  return found;
}

bool ReadExtents(Window w, Extents& out) {
  Atom type = None;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  bool ok = false;
  if (XGetWindowProperty(fl_display, w, AtomOf("_NET_FRAME_EXTENTS"), 0, 4, False, XA_CARDINAL,
                         &type, &format, &n, &after, &data) == Success &&
      data != nullptr && n == 4 && format == 32) {
    const long* v = reinterpret_cast<const long*>(data);
    out.Left = static_cast<int>(v[0]);
    out.Right = static_cast<int>(v[1]);
    out.Top = static_cast<int>(v[2]);
    out.Bottom = static_cast<int>(v[3]);
    out.Known = true;
    ok = true;
  }
  if (data != nullptr) XFree(data);
  return ok;
}

// The Motif hints of a fixed-size dialog: move, minimise and close, no
// resize and no maximise; the frame with title, menu and minimise button.
void SetMotifHints(Window w) {
  // flags (functions | decorations), functions, decorations, input mode, status
  long mwm[5] = {1 | 2, 4 | 8 | 32, 2 | 8 | 16 | 32, 0, 0};
  const Atom motif = AtomOf("_MOTIF_WM_HINTS");
  XChangeProperty(fl_display, w, motif, motif, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(mwm), 5);
}

// Asks the window manager what frame it would give a window of this size,
// on a stand-in window that is never mapped.
Extents RequestFrameExtents(int width, int height) {
  Extents e;
  if (!HaveWindowManager()) return e;
  const Window root = RootWindow(fl_display, fl_screen);
  const Window w = XCreateSimpleWindow(fl_display, root, 0, 0, static_cast<unsigned>(width),
                                       static_cast<unsigned>(height), 0, 0, 0);
  XSelectInput(fl_display, w, PropertyChangeMask);
  // The size hints of a window that cannot be resized, as the form has.
  XSizeHints* size = XAllocSizeHints();
  if (size != nullptr) {
    size->flags = PMinSize | PMaxSize;
    size->min_width = size->max_width = width;
    size->min_height = size->max_height = height;
    XSetWMNormalHints(fl_display, w, size);
    XFree(size);
  }
  SetMotifHints(w);
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = AtomOf("_NET_REQUEST_FRAME_EXTENTS");
  ev.xclient.format = 32;
  XSendEvent(fl_display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
  XFlush(fl_display);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  while (!ReadExtents(w, e) && std::chrono::steady_clock::now() < until) {
    XEvent got;
    if (XCheckTypedWindowEvent(fl_display, w, PropertyNotify, &got)) continue;
    XSync(fl_display, False);
    struct timespec pause = {0, 5 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  XDestroyWindow(fl_display, w);
  XSync(fl_display, False);
  return e;
}

bool HasFamily(const std::string& family) {
  FcPattern* pat = FcPatternCreate();
  if (pat == nullptr) return false;
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, static_cast<char*>(nullptr));
  FcFontSet* fs = FcFontList(nullptr, pat, os);
  const bool found = fs != nullptr && fs->nfont > 0;
  if (fs != nullptr) FcFontSetDestroy(fs);
  if (os != nullptr) FcObjectSetDestroy(os);
  FcPatternDestroy(pat);
  return found;
}

// The face the form asks for, else an installed Japanese Gothic face.
Fl_Font PickFont(const std::string& wanted) {
  static std::string name;  // FLTK keeps the pointer
  const char* const fallbacks[] = {"IPAGothic", "IPAexGothic", "Noto Sans CJK JP", "VL Gothic",
                                   "TakaoGothic"};
  std::string family;
  if (HasFamily(wanted)) {
    family = wanted;
  } else {
    for (const char* f : fallbacks) {
      if (HasFamily(f)) {
        family = f;
        break;
      }
    }
  }
  if (family.empty()) return FL_HELVETICA;
  name = " " + family;  // the leading blank: regular style
  Fl::set_font(FL_FREE_FONT, name.c_str());
  return FL_FREE_FONT;
}

// The letter after the '&' of a caption, lower case; 0 when there is none.
int AccelOf(const std::string& caption) {
  for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    const unsigned char c = static_cast<unsigned char>(caption[i + 1]);
    if (c == '&') {
      ++i;
      continue;
    }
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
    return 0;
  }
  return 0;
}

bool IsEnter(int key) {
  return key == FL_Enter || key == FL_KP_Enter;
}

class PushButton : public Fl_Button {
 public:
  PushButton(const ControlSpec& desc)
      : Fl_Button(desc.Left, desc.Top, desc.Width, desc.Height, nullptr),
        caption_(desc.Caption),
        default_(desc.Default),
        cancel_(desc.Cancel),
        accel_(AccelOf(desc.Caption)) {
    label(caption_.c_str());
  }

  void Click() { do_callback(); }

  int handle(int event) override {
    switch (event) {
      case FL_KEYBOARD:
        // Enter on the focused button clicks it, as space does.
        if (Fl::focus() == this && IsEnter(Fl::event_key())) {
          Click();
          return 1;
        }
        break;
      case FL_SHORTCUT: {
        const int key = Fl::event_key();
        const bool mods = Fl::event_state(FL_CTRL | FL_META) != 0;
        if ((default_ && IsEnter(key)) || (cancel_ && key == FL_Escape) ||
            (accel_ != 0 && !mods && key == accel_)) {
          Click();
          return 1;
        }
        return 0;
      }
      default:
        break;
    }
    return Fl_Button::handle(event);
  }

  void draw() override {
    Fl_Button::draw();
    // The default button carries a dark outer rim.
    if (default_) {
      fl_color(FL_BLACK);
      fl_rect(x(), y(), w(), h());
    }
  }

 private:
  std::string caption_;
  bool default_;
  bool cancel_;
  int accel_;
};

class RadioGroup;

class RadioItem : public Fl_Round_Button {
 public:
  RadioItem(int x, int y, int w, int h, const std::string& caption, int index)
      : Fl_Round_Button(x, y, w, h, nullptr), caption_(caption), index_(index) {
    label(caption_.c_str());
    type(FL_RADIO_BUTTON);
    clear_flag(SHORTCUT_LABEL);
  }
  int Index() const { return index_; }
  int handle(int event) override;

 private:
  std::string caption_;
  int index_;
};

// A captioned group box holding radio items; only the selected item is in
// the tab order.
class RadioGroup : public Fl_Group {
 public:
  RadioGroup(const ControlSpec& desc, int fontHeight)
      : Fl_Group(desc.Left, desc.Top, desc.Width, desc.Height, nullptr), caption_(desc.Caption) {
    box(FL_NO_BOX);
    // Items stacked in the box below the caption, each an equal share of it.
    const int count = static_cast<int>(desc.Items.size());
    if (count > 0) {
      const int free = desc.Height - fontHeight - 5;
      const int itemHeight = free / count;
      const int topMargin = fontHeight + 1 + (free % count) / 2;
      for (int i = 0; i < count; ++i) {
        auto* item = new RadioItem(desc.Left + 8, desc.Top + topMargin + i * itemHeight,
                                   desc.Width - 10, itemHeight, desc.Items[i], i);
        item->callback(&RadioGroup::ItemChanged, this);
        item->when(FL_WHEN_CHANGED);
      }
    }
    end();
    Select(desc.ItemIndex, false);
  }

  int Selected() const {
    for (int i = 0; i < children(); ++i) {
      auto* item = static_cast<const RadioItem*>(child(i));
      if (item->value() != 0) return item->Index();
    }
    return -1;
  }

  void Select(int index, bool focus) {
    for (int i = 0; i < children(); ++i) {
      auto* item = static_cast<RadioItem*>(child(i));
      item->value(i == index ? 1 : 0);
    }
    UpdateTabStop();
    if (focus && index >= 0 && index < children()) child(index)->take_focus();
  }

  // Moves the selection by one item, wrapping round.
  void Step(int by) {
    const int n = children();
    if (n == 0) return;
    const int cur = Selected();
    const int next = cur < 0 ? 0 : ((cur + by) % n + n) % n;
    Select(next, true);
  }

  void draw() override {
    fl_font(labelfont(), labelsize());
    const int th = fl_height();
    // The etched frame runs through the middle of the caption.
    fl_draw_box(FL_ENGRAVED_FRAME, x(), y() + th / 2, w(), h() - th / 2, color());
    const int tw = static_cast<int>(fl_width(caption_.c_str()));
    fl_color(color());
    fl_rectf(x() + 6, y(), tw + 4, th);
    fl_color(labelcolor());
    fl_draw(caption_.c_str(), x() + 8, y() + th - fl_descent());
    draw_children();
  }

 private:
  static void ItemChanged(Fl_Widget*, void* group) {
    static_cast<RadioGroup*>(group)->UpdateTabStop();
  }

  // Tab reaches the group only at its selected item (the first one when
  // nothing is selected).
  void UpdateTabStop() {
    const int sel = Selected();
    for (int i = 0; i < children(); ++i) {
      if (i == sel || (sel < 0 && i == 0)) {
        child(i)->set_visible_focus();
      } else {
        child(i)->clear_visible_focus();
      }
    }
  }

  std::string caption_;
};

int RadioItem::handle(int event) {
  if (event == FL_KEYBOARD && Fl::focus() == this) {
    auto* group = static_cast<RadioGroup*>(parent());
    switch (Fl::event_key()) {
      case FL_Up:
      case FL_Left:
        group->Step(-1);
        return 1;
      case FL_Down:
      case FL_Right:
        group->Step(1);
        return 1;
      default:
        break;
    }
  }
  return Fl_Round_Button::handle(event);
}

}  // namespace

struct TForm::Impl {
  TForm* Form = nullptr;
  // The icon images first, so that the window goes before them.
  std::unique_ptr<Fl_Pixmap> Pix32, Pix16;
  std::unique_ptr<Fl_RGB_Image> Icon32, Icon16;
  std::unique_ptr<Fl_Double_Window> Win;
  std::vector<Fl_Widget*> Widgets;  // per control of the description, in its order
  std::vector<std::string> Names;
  Extents Frame;
  int Left = 0, Top = 0;  // outer frame, as last set
  bool Closed = false;

  static void ButtonClicked(Fl_Widget* w, void* impl) {
    auto* self = static_cast<Impl*>(impl);
    ForgetEscape();  // what the click starts reads the key afresh
    for (std::size_t i = 0; i < self->Widgets.size(); ++i) {
      if (self->Widgets[i] == w) {
        const std::string name = self->Names[i];
        self->Form->OnClick(name);
        return;
      }
    }
  }

  // The window's own callback: the close box closes the form; an Escape
  // that no cancel button took does nothing.
  static void WindowCallback(Fl_Widget*, void* impl) {
    auto* self = static_cast<Impl*>(impl);
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
    self->Form->Close();
  }

  void Build() {
    const FormSpec& desc = Form->Description();
    const Fl_Font font = PickFont(desc.Font.Name);
    const auto size =
        static_cast<Fl_Fontsize>(desc.Font.Height < 0 ? -desc.Font.Height : desc.Font.Height);
    const Fl_Color bg = fl_rgb_color(desc.Color.R, desc.Color.G, desc.Color.B);
    fl_font(font, size);
    const int fontHeight = fl_height();

    Win = std::make_unique<Fl_Double_Window>(desc.ClientWidth, desc.ClientHeight, nullptr);
    Win->copy_label(desc.Caption.c_str());
    Win->color(bg);
    Win->xclass("extendtocurve");
    Win->callback(&Impl::WindowCallback, this);
    Widgets.assign(desc.Controls.size(), nullptr);
    Names.clear();
    for (const ControlSpec& c : desc.Controls) Names.push_back(c.Name);

    // Children in tab order: FLTK's keyboard navigation follows child order.
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < desc.Controls.size(); ++i) order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return desc.Controls[a].TabOrder < desc.Controls[b].TabOrder;
    });
    for (std::size_t i : order) {
      const ControlSpec& c = desc.Controls[i];
      Fl_Widget* w = nullptr;
      if (c.Kind == ControlKind::Button) {
        auto* b = new PushButton(c);
        b->callback(&Impl::ButtonClicked, this);
        w = b;
      } else {
        auto* g = new RadioGroup(c, fontHeight);
        g->color(bg);
        for (int k = 0; k < g->children(); ++k) {
          g->child(k)->color(bg);
          g->child(k)->labelfont(font);
          g->child(k)->labelsize(size);
        }
        w = g;
      }
      w->labelfont(font);
      w->labelsize(size);
      Widgets[i] = w;
    }
    Win->end();
    Win->size_range(desc.ClientWidth, desc.ClientHeight, desc.ClientWidth, desc.ClientHeight);

    Pix32 = std::make_unique<Fl_Pixmap>(icon32_xpm);
    Pix16 = std::make_unique<Fl_Pixmap>(icon16_xpm);
    Icon32 = std::make_unique<Fl_RGB_Image>(Pix32.get(), bg);
    Icon16 = std::make_unique<Fl_RGB_Image>(Pix16.get(), bg);
    const Fl_RGB_Image* icons[] = {Icon32.get(), Icon16.get()};
    Win->icons(icons, 2);
  }

  static void SetText(Window xid, const char* utf8Property, Atom icccmProperty,
                      const std::string& text) {
    XChangeProperty(fl_display, xid, AtomOf(utf8Property), AtomOf("UTF8_STRING"), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(text.c_str()),
                    static_cast<int>(text.size()));
    char* list[] = {const_cast<char*>(text.c_str())};
    XTextProperty prop{};
    if (Xutf8TextListToTextProperty(fl_display, list, 1, XStdICCTextStyle, &prop) >= Success) {
      XSetTextProperty(fl_display, xid, &prop, icccmProperty);
      if (prop.value != nullptr) XFree(prop.value);
    }
  }

  // Client position for the outer position that the form asked for.
  void Place() {
    if (!Win) return;
    Win->position(Left + Frame.Left, Top + Frame.Top);
  }

  // Moves the outer position by the least amount that keeps the whole
  // window, frame included, inside the work area of the screen under the
  // pointer.
  void KeepOnWorkArea() {
    const FormSpec& desc = Form->Description();
    int mx = 0, my = 0;
    Fl::get_mouse(mx, my);
    int x = 0, y = 0, w = 0, h = 0;
    Fl::screen_work_area(x, y, w, h, mx, my);
    const Rect outer{Left, Top, desc.ClientWidth + Frame.Left + Frame.Right,
                     desc.ClientHeight + Frame.Top + Frame.Bottom};
    const Rect inside = KeepInside(outer, Rect{x, y, w, h});
    Left = inside.Left;
    Top = inside.Top;
  }

  // The caption as the title and the application title as the icon name,
  // each in the UTF-8 property and in the ICCCM one (compound text where
  // the text is not Latin-1), so that every window manager shows them.
  void SetTitleProperties() {
    if (!Win || !Win->shown()) return;
    const Window xid = fl_xid(Win.get());
    SetText(xid, "_NET_WM_NAME", XA_WM_NAME, Form->Description().Caption);
    SetText(xid, "_NET_WM_ICON_NAME", XA_WM_ICON_NAME, g_title);
    SetMotifHints(xid);
  }
};

TForm::TForm(FormSpec desc) : desc_(std::move(desc)), impl_(std::make_unique<Impl>()) {
  impl_->Form = this;
  impl_->Left = desc_.Left;
  impl_->Top = desc_.Top;
}

TForm::~TForm() = default;

int TForm::Left() const {
  return impl_->Left;
}
int TForm::Top() const {
  return impl_->Top;
}
int TForm::Width() const {
  return desc_.ClientWidth + impl_->Frame.Left + impl_->Frame.Right;
}

void TForm::SetLeft(int left) {
  impl_->Left = left;
  impl_->Place();
}

void TForm::SetTop(int top) {
  impl_->Top = top;
  impl_->Place();
}

int TForm::ItemIndex(std::string_view radio) const {
  for (std::size_t i = 0; i < desc_.Controls.size(); ++i) {
    if (desc_.Controls[i].Name != radio) continue;
    if (i < impl_->Widgets.size() && impl_->Widgets[i] != nullptr) {
      return static_cast<const RadioGroup*>(impl_->Widgets[i])->Selected();
    }
    return desc_.Controls[i].ItemIndex;
  }
  return -1;
}

void TForm::Close() {
  if (impl_->Closed) return;
  impl_->Closed = true;
  OnClose();
  if (impl_->Win) impl_->Win->hide();
}

void Application::Initialize() {
  fl_open_display();
  Fl::visible_focus(1);
  Fl::background(240, 240, 240);
}

void Application::SetTitle(std::string_view title) {
  g_title = title;
}

std::filesystem::path Application::ExeName() {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return p;
}

int Application::Run(TForm& mainForm) {
  fl_open_display();
  TForm::Impl& impl = *mainForm.impl();
  const FormSpec& desc = mainForm.Description();
  impl.Build();
  impl.Win->iconlabel(g_title.c_str());
  impl.Frame = RequestFrameExtents(desc.ClientWidth, desc.ClientHeight);
  impl.Place();

  // The form has its size and frame; it places itself before it appears.
  mainForm.OnShow();
  if (impl.Closed) return 0;
  impl.KeepOnWorkArea();
  impl.Place();
  impl.Win->show();
  impl.SetTitleProperties();

  // Once mapped, the frame is known for certain: keep the outer position
  // that OnShow set.
  if (HaveWindowManager()) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    Extents real;
    while (!impl.Closed && std::chrono::steady_clock::now() < until &&
           !(impl.Win->visible() && ReadExtents(fl_xid(impl.Win.get()), real))) {
      Fl::wait(0.01);
    }
    if (real.Known) impl.Frame = real;
    // With the real frame the window may reach past the work area after
    // all; and a window manager may have moved the newly mapped window: it
    // goes back where it placed itself.
    impl.KeepOnWorkArea();
    impl.Place();
    XMoveWindow(fl_display, fl_xid(impl.Win.get()), impl.Left + impl.Frame.Left,
                impl.Top + impl.Frame.Top);
    XSync(fl_display, False);
  }

  // The first control in tab order has the focus.
  for (int i = 0; i < impl.Win->children(); ++i) {
    if (impl.Win->child(i)->take_focus()) break;
  }
  // The Escape key's own connection, opened before OK can be pressed.
  g_xcbKeys.Open(DisplayString(fl_display));
  EscapeCode();
  while (!impl.Closed && impl.Win->shown()) Fl::wait();
  ForgetEscape();
  g_xcbKeys.Close();
  return 0;
}

Point CursorPos() {
  fl_open_display();
  Point p;
  Fl::get_mouse(p.X, p.Y);
  return p;
}

bool EscapeDown() {
  fl_open_display();
  const auto now = std::chrono::steady_clock::now();
  if (g_xcbKeys.Works()) return g_escapeXcb.Down(g_xcbKeys, now);
  return g_escapeXlib.Down(g_xlibKeys, now);
}

namespace {

// The message box's OK button: Enter, Escape and space close the box, as
// its close box does.
class MessageButton : public Fl_Button {
 public:
  MessageButton(int x, int y, int w, int h) : Fl_Button(x, y, w, h, "OK") {}
  int handle(int event) override {
    if (event == FL_SHORTCUT && (IsEnter(Fl::event_key()) || Fl::event_key() == FL_Escape)) {
      do_callback();
      return 1;
    }
    return Fl_Button::handle(event);
  }
};

// The message's text, taken literally: an '&' in a path stays an '&'.
class MessageText : public Fl_Box {
 public:
  MessageText(int x, int y, int w, int h) : Fl_Box(x, y, w, h) { clear_flag(SHORTCUT_LABEL); }
};

}  // namespace

void ShowError(std::string_view captionUtf8, std::string_view textUtf8) {
  fl_open_display();
  const std::string caption(captionUtf8);
  const std::string text(textUtf8);
  // The Japanese Gothic face that the dialog falls back to.
  const Fl_Font font = PickFont("");
  constexpr Fl_Fontsize kSize = 13;
  constexpr int kMargin = 12, kIcon = 32, kButtonW = 80, kButtonH = 25;

  fl_font(font, kSize);
  int textW = 0, textH = 0;
  fl_measure(text.c_str(), textW, textH, 0);
  const int width = std::max(kMargin + kIcon + kMargin + textW + kMargin, 2 * kMargin + kButtonW);
  const int body = std::max(kIcon, textH);
  const int height = kMargin + body + kMargin + kButtonH + kMargin;

  Fl_Double_Window win(width, height);
  win.copy_label(caption.c_str());
  win.xclass("extendtocurve");
  win.callback([](Fl_Widget* w, void*) { w->hide(); });
  // The error sign: a red disc with a white cross.
  Fl_Box icon(kMargin, kMargin + (body - kIcon) / 2, kIcon, kIcon, "\xc3\x97");  // U+00D7
  icon.box(FL_OVAL_BOX);
  icon.color(FL_RED);
  icon.labelcolor(FL_WHITE);
  icon.labelfont(FL_HELVETICA_BOLD);
  icon.labelsize(22);
  MessageText message(2 * kMargin + kIcon, kMargin, textW, body);
  message.copy_label(text.c_str());
  message.align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
  message.labelfont(font);
  message.labelsize(kSize);
  MessageButton ok((width - kButtonW) / 2, height - kMargin - kButtonH, kButtonW, kButtonH);
  ok.labelfont(font);
  ok.labelsize(kSize);
  ok.callback([](Fl_Widget* b, void*) { b->window()->hide(); });
  win.end();
  win.size_range(width, height, width, height);
  win.position((Fl::w() - width) / 2, (Fl::h() - height) / 2);
  win.set_modal();
  win.show();
  SetMotifHints(fl_xid(&win));  // no resize and no maximise, as the dialog
  ok.take_focus();
  while (win.shown()) Fl::wait();
}

std::string SystemErrorText(const std::error_code& code) {
  return code.message();
}

}  // namespace ui
