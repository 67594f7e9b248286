/*
 * Drives another program's windows over its own X11 connection: finds a window, reads its geometry
 * and size hints, asks it to close, and plays the source side of an XDND file drop. Open must
 * succeed first, since the other methods use display_ unchecked. DropFile stores the URI list,
 * claims the selection and sends the messages, while Await waits for replies and hands selection
 * requests to AnswerSelection. Those three share uriList_ and answered_. Failures in Open,
 * FindWindow and DropFile leave their reason in error_.
 */
#include "XClient.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <cctype>
#include <cstdio>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// A file URI, bytes other than the unreserved ones and '/' escaped.
std::string FileUri(const std::string& path) {
  std::string uri = "file://";
  // The bytes must be unsigned: a negative char is invalid input for isalnum and would print as
  // more than two hex digits. A space becomes %20, and a two-byte UTF-8 letter such as C3 A9
  // becomes %C3%A9.
  for (const unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      // Holds the percent sign, two hex digits and the terminating NUL.
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      uri += escaped;
    }
  }
  return uri;
}

}  // namespace

XClient::~XClient() {
  // display_ is null after a failed Open, so there is nothing to release.
  if (!display_) return;
  if (source_ != 0) XDestroyWindow(display_, source_);
  XCloseDisplay(display_);
}

bool XClient::Open(const std::string& display) {
  display_ = XOpenDisplay(display.c_str());
  if (!display_) {
    error_ = "cannot open display " + display;
    return false;
  }
  return true;
}

unsigned long XClient::Intern(const char* name) {
  // False creates the atom if the server lacks it, so a name no client has used yet still gets an
  // id.
  return XInternAtom(display_, name, False);
}

std::string XClient::NameOf(unsigned long window) {
  char* name = nullptr;
  std::string result;
  if (XFetchName(display_, window, &name) && name) result = name;
  if (name) XFree(name);
  return result;
}

// Polls for up to five seconds, as the window may not exist yet. It looks only at direct children
// of the root, takes the first whose name contains part, and returns 0 on timeout.
unsigned long XClient::FindWindow(const std::string& part) {
  const auto until = Clock::now() + std::chrono::seconds(5);
  do {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
      for (unsigned i = 0; i < count && found == 0; ++i)
        if (NameOf(children[i]).find(part) != std::string::npos) found = children[i];
      if (children) XFree(children);
    }
    if (found != 0) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (Clock::now() < until);
  error_ = "no window named " + part;
  return 0;
}

XClient::Geometry XClient::GeometryOf(unsigned long window) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display_, window, &attributes)) return {};
  int x = 0, y = 0;
  Window child = 0;
  // The attributes give a position relative to the parent, which may be a window manager's frame,
  // so the window's origin is translated to root coordinates.
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
  return {x, y, attributes.width, attributes.height};
}

std::pair<int, int> XClient::MinimumSize(unsigned long window) {
  XSizeHints hints{};
  long supplied = 0;
  // Hints can exist without a minimum size, so the flag is checked too; {0, 0} means none was
  // declared.
  if (!XGetWMNormalHints(display_, window, &hints, &supplied) || !(hints.flags & PMinSize))
    return {0, 0};
  return {hints.min_width, hints.min_height};
}

bool XClient::SetResources(const std::string& resources) {
  XChangeProperty(display_, DefaultRootWindow(display_), XA_RESOURCE_MANAGER, XA_STRING, 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(resources.data()),
                  static_cast<int>(resources.size()));
  // Waits until the server has processed the change, so a client that connects afterwards reads
  // the new resources.
  return XSync(display_, False) != 0;
}

bool XClient::SendDelete(unsigned long window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = Intern("WM_PROTOCOLS");
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(Intern("WM_DELETE_WINDOW"));
  event.xclient.data.l[1] = CurrentTime;
  // An empty event mask delivers the event to the client that created the window. The result says
  // only that the event was sent, not that the window closed.
  const bool sent = XSendEvent(display_, window, False, NoEventMask, &event) != 0;
  XFlush(display_);
  return sent;
}

void XClient::AnswerSelection(const void* request) {
  const XSelectionRequestEvent& asked = *static_cast<const XSelectionRequestEvent*>(request);
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.requestor = asked.requestor;
  reply.xselection.selection = asked.selection;
  reply.xselection.target = asked.target;
  reply.xselection.time = asked.time;
  // None tells the requestor that the conversion was refused; it stays so unless the data is
  // really written below.
  reply.xselection.property = None;
  if (asked.target == Intern("text/uri-list") && asked.property != None) {
    // The property must be written before the notify goes out, because the requestor reads it on
    // receiving that event.
    XChangeProperty(display_, asked.requestor, asked.property, asked.target, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(uriList_.data()),
                    static_cast<int>(uriList_.size()));
    reply.xselection.property = asked.property;
    answered_ = true;
  }
  XSendEvent(display_, asked.requestor, False, NoEventMask, &reply);
  XFlush(display_);
}

// Copies the first matching event into out, which must point to an XEvent. The message atom counts
// only for ClientMessage. Events that don't match are discarded, apart from selection requests,
// which are answered on the way.
bool XClient::Await(int type, unsigned long message, void* out, std::chrono::milliseconds timeout) {
  const auto until = Clock::now() + timeout;
  for (;;) {
    // Drain Xlib's own queue before polling: events already read from the socket would not wake
    // poll.
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == SelectionRequest) AnswerSelection(&event.xselectionrequest);
      if (event.type == type && (type != ClientMessage || event.xclient.message_type == message)) {
        *static_cast<XEvent*>(out) = event;
        return true;
      }
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    // Less than a whole millisecond left truncates to 0 and counts as timed out.
    if (left.count() <= 0) return false;
    pollfd fd{ConnectionNumber(display_), POLLIN, 0};
    ::poll(&fd, 1, static_cast<int>(left.count()));
  }
}

bool XClient::DropFile(unsigned long window, const std::string& path, int x, int y) {
  // Only a window that says it takes drops, and at a version both sides speak.
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // Stays -1 when the property is missing or malformed, which the version check then rejects.
  long version = -1;
  if (XGetWindowProperty(display_, window, Intern("XdndAware"), 0, 1, False, XA_ATOM, &type,
                         &format, &count, &after, &data) == Success &&
      data && count == 1 && format == 32)
    version = *reinterpret_cast<long*>(data);
  if (data) XFree(data);
  if (version < 2) {
    error_ = "the window does not take drops (XdndAware " + std::to_string(version) + ")";
    return false;
  }
  if (version > 5) version = 5;
  // Created once and kept for later drops; it is never mapped and serves only as selection owner
  // and message source.
  if (source_ == 0)
    source_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
  // Kept in a member because the target fetches it later, through AnswerSelection; each line of a
  // URI list ends in CRLF.
  uriList_ = FileUri(path) + "\r\n";
  answered_ = false;
  // Own the selection before announcing the drag, since the target may ask for the data from then
  // on.
  XSetSelectionOwner(display_, Intern("XdndSelection"), source_, CurrentTime);

  const auto send = [&](const char* message, long l1, long l2, long l3, long l4) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = Intern(message);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(source_);
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(display_, window, False, NoEventMask, &event);
    XFlush(display_);
  };
  // The version sits in the top byte, so 5 gives 0x05000000. The clear lowest bit says the offered
  // types all fit in this message.
  send("XdndEnter", version << 24, static_cast<long>(Intern("text/uri-list")), None, None);
  // Root coordinates packed into one value: x 100 and y 50 give 6553650. The mask keeps a negative
  // y from overwriting the x half.
  send("XdndPosition", 0, (static_cast<long>(x) << 16) | (y & 0xffff), CurrentTime,
       static_cast<long>(Intern("XdndActionCopy")));
  XEvent status;
  if (!Await(ClientMessage, Intern("XdndStatus"), &status, std::chrono::seconds(5))) {
    error_ = "no XdndStatus after XdndPosition";
    return false;
  }
  // Bit 0 of the status is the target's consent to a drop at this position.
  if (!(status.xclient.data.l[1] & 1)) {
    error_ = "the window refuses the drop";
    send("XdndLeave", 0, 0, 0, 0);
    return false;
  }
  send("XdndDrop", 0, CurrentTime, 0, 0);
  XEvent finished;
  if (!Await(ClientMessage, Intern("XdndFinished"), &finished, std::chrono::seconds(10))) {
    error_ = answered_ ? "no XdndFinished after the drop" : "the window never asked for the file";
    return false;
  }
  // A finished message alone is not success: the target must also have been given the file's URI.
  if (!answered_) {
    error_ = "the window finished without asking for the file";
    return false;
  }
  return true;
}
