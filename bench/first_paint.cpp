#include "first_paint.h"

#include <poll.h>
#include <signal.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace zvl::bench {

namespace {

using Clock = std::chrono::steady_clock;

// DAMAGE is spoken directly (the server has it; its client library is not needed for three
// requests).
xcb_extension_t g_damageExtension = {"DAMAGE", 0};
constexpr std::uint8_t kQueryVersion = 0, kCreate = 1, kDestroy = 2;
constexpr std::uint8_t kReportNonEmpty = 3;  // one event, when the first drawing lands

struct DamageNotify {
  std::uint8_t responseType, level;
  std::uint16_t sequence;
  std::uint32_t drawable, damage;
};

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Processor time of every thread of the process (the scheduler's count, in nanoseconds).
double CpuMs(pid_t pid) {
  namespace fs = std::filesystem;
  double ns = 0;
  std::error_code ec;
  for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/task", ec), end;
       !ec && it != end; it.increment(ec)) {
    std::ifstream in(it->path() / "schedstat");
    double onCpu = 0;
    if (in >> onCpu) ns += onCpu;
  }
  return ns / 1e6;
}

void SampleProcess(pid_t pid, StartSample& s) {
  s.cpuMs = CpuMs(pid);
  std::ifstream statFile("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
  // The fields after the command name: state ppid pgrp session tty tpgid flags minflt
  // cminflt majflt.
  std::istringstream fields(stat.substr(stat.rfind(')') + 1));
  std::string skip;
  for (int i = 0; i < 7; ++i) fields >> skip;
  long childMinor = 0;
  fields >> s.minorFaults >> childMinor >> s.majorFaults;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    std::istringstream words(line);
    std::string key;
    double kb = 0;
    words >> key >> kb;
    if (key == "VmRSS:") s.rssMb = kb / 1024;
    if (key == "RssAnon:") s.anonMb = kb / 1024;
  }
}

}  // namespace

struct FirstPaintWatcher::Run {
  pid_t pid;
  Clock::time_point start;
  StartSample sample;
  std::vector<Watched> watched;
  std::uint32_t shown = 0;  // the window drawn first
  bool destroyed = false;   // ... and gone again after the program ended
};

FirstPaintWatcher::~FirstPaintWatcher() {
  if (c_) xcb_disconnect(c_);
}

bool FirstPaintWatcher::Open(std::string& error) {
  int screen = 0;
  c_ = xcb_connect(nullptr, &screen);
  if (xcb_connection_has_error(c_)) {
    error = "no X display: run under xvfb-run -a";
    return false;
  }
  auto roots = xcb_setup_roots_iterator(xcb_get_setup(c_));
  for (int i = 0; i < screen; ++i) xcb_screen_next(&roots);
  root_ = roots.data->root;
  // Only one client may redirect the root's windows: where that fails, a window manager runs.
  std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  auto cookie = xcb_change_window_attributes_checked(c_, root_, XCB_CW_EVENT_MASK, &mask);
  xcb_generic_error_t* e = xcb_request_check(c_, cookie);
  managing_ = e == nullptr;
  std::free(e);
  if (!managing_) {
    mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
  }
  const char name[] = "_NET_WM_PID";
  auto* atom = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, sizeof name - 1, name), nullptr);
  pidAtom_ = atom ? atom->atom : 0;
  std::free(atom);
  return QueryDamage(error);
}

bool FirstPaintWatcher::QueryDamage(std::string& error) {
  const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c_, &g_damageExtension);
  if (!ext || !ext->present) {
    error = "the X server has no DAMAGE extension";
    return false;
  }
  damageEvent_ = ext->first_event;
  // The server takes no other DAMAGE request before the version is agreed.
  struct {
    std::uint8_t major, minor;
    std::uint16_t length;
    std::uint32_t clientMajor, clientMinor;
  } request{0, kQueryVersion, 0, 1, 1};
  iovec parts[3] = {{}, {}, {&request, sizeof request}};
  xcb_protocol_request_t info = {1, &g_damageExtension, kQueryVersion, 0};
  const unsigned sequence = xcb_send_request(c_, XCB_REQUEST_CHECKED, parts + 2, &info);
  xcb_generic_error_t* e = nullptr;
  void* reply = xcb_wait_for_reply(c_, sequence, &e);
  std::free(e);
  if (!reply) {
    error = "DAMAGE refused its version request";
    return false;
  }
  std::free(reply);
  return true;
}

void FirstPaintWatcher::Damage(unsigned minor, const void* body, unsigned size) {
  std::vector<std::uint8_t> request(4 + size);
  std::copy_n(static_cast<const std::uint8_t*>(body), size, request.begin() + 4);
  iovec parts[3] = {{}, {}, {request.data(), request.size()}};
  xcb_protocol_request_t info = {1, &g_damageExtension, static_cast<std::uint8_t>(minor), 1};
  xcb_send_request(c_, 0, parts + 2, &info);
}

// A window manager grants every size and place a program asks for.
void FirstPaintWatcher::Answer(const void* configureRequest) {
  const auto* r = static_cast<const xcb_configure_request_event_t*>(configureRequest);
  std::vector<std::uint32_t> values;
  const std::uint16_t m = r->value_mask;
  if (m & XCB_CONFIG_WINDOW_X) values.push_back(static_cast<std::uint32_t>(r->x));
  if (m & XCB_CONFIG_WINDOW_Y) values.push_back(static_cast<std::uint32_t>(r->y));
  if (m & XCB_CONFIG_WINDOW_WIDTH) values.push_back(r->width);
  if (m & XCB_CONFIG_WINDOW_HEIGHT) values.push_back(r->height);
  if (m & XCB_CONFIG_WINDOW_BORDER_WIDTH) values.push_back(r->border_width);
  if (m & XCB_CONFIG_WINDOW_SIBLING) values.push_back(r->sibling);
  if (m & XCB_CONFIG_WINDOW_STACK_MODE) values.push_back(r->stack_mode);
  xcb_configure_window(c_, r->window, m, values.data());
}

// The process a window says it belongs to (0: it does not say).
std::uint32_t FirstPaintWatcher::PidOf(std::uint32_t window) {
  auto* reply = xcb_get_property_reply(
      c_, xcb_get_property(c_, 0, window, pidAtom_, XCB_ATOM_CARDINAL, 0, 1), nullptr);
  std::uint32_t pid = 0;
  if (reply && xcb_get_property_value_length(reply) == 4)
    pid = *static_cast<std::uint32_t*>(xcb_get_property_value(reply));
  std::free(reply);
  return pid;
}

// From now on, the first drawing into `window` and its mapping and end are seen.
void FirstPaintWatcher::Watch(std::uint32_t window, Run& run) {
  const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_change_window_attributes(c_, window, XCB_CW_EVENT_MASK, &mask);
  const std::uint32_t damage = xcb_generate_id(c_);
  const std::uint32_t body[3] = {damage, window, kReportNonEmpty};
  Damage(kCreate, body, sizeof body);
  run.watched.push_back({window, damage});
}

void FirstPaintWatcher::Handle(const void* event, Run& run) {
  const auto* ev = static_cast<const xcb_generic_event_t*>(event);
  const std::uint8_t type = ev->response_type & 0x7f;
  StartSample& s = run.sample;
  auto watched = [&run](std::uint32_t window) {
    for (const auto& w : run.watched)
      if (w.window == window) return true;
    return false;
  };
  if (type == XCB_MAP_REQUEST) {
    const auto w = reinterpret_cast<const xcb_map_request_event_t*>(ev)->window;
    if (!s.ok && !watched(w)) Watch(w, run);
    xcb_map_window(c_, w);
  } else if (type == XCB_CONFIGURE_REQUEST) {
    Answer(ev);
  } else if (type == XCB_CREATE_NOTIFY && !managing_ && !s.ok) {
    // Whose window it is, is asked when it is drawn: the program may not have said it yet.
    const auto* c = reinterpret_cast<const xcb_create_notify_event_t*>(ev);
    if (c->parent == root_ && !c->override_redirect) Watch(c->window, run);
  } else if (type == XCB_MAP_NOTIFY && !s.ok && s.mapMs == 0) {
    const auto w = reinterpret_cast<const xcb_map_notify_event_t*>(ev)->window;
    if (watched(w) && (managing_ || PidOf(w) == static_cast<std::uint32_t>(run.pid)))
      s.mapMs = MsSince(run.start);
  } else if (type == damageEvent_ && !s.ok) {
    const auto* d = reinterpret_cast<const DamageNotify*>(ev);
    for (const auto& w : run.watched)
      if (w.damage == d->damage &&
          (managing_ || PidOf(w.window) == static_cast<std::uint32_t>(run.pid)))
        run.shown = w.window;
    if (run.shown) {
      s.paintMs = MsSince(run.start);
      SampleProcess(run.pid, s);
      s.ok = true;
    }
  } else if (type == XCB_DESTROY_NOTIFY && run.shown &&
             reinterpret_cast<const xcb_destroy_notify_event_t*>(ev)->window == run.shown) {
    run.destroyed = true;
  }
}

StartSample FirstPaintWatcher::WaitAndEnd(pid_t pid, Clock::time_point start, int endSignal,
                                          double timeoutMs) {
  Run run{pid, start, {}, {}, 0, false};
  StartSample& s = run.sample;
  bool gone = false;
  const int fd = xcb_get_file_descriptor(c_);
  // Until shown; then until the ended program's window is gone, so that nothing of it is left
  // to be taken for the next program's.
  while (!(s.ok && run.destroyed) && s.error.empty()) {
    while (xcb_generic_event_t* ev = xcb_poll_for_event(c_)) {
      Handle(ev, run);
      std::free(ev);
    }
    xcb_flush(c_);
    if (xcb_connection_has_error(c_)) s.error = "the X connection broke";
    if (s.ok && !gone) {
      for (const auto& w : run.watched) Damage(kDestroy, &w.damage, sizeof w.damage);
      xcb_flush(c_);
      ::kill(pid, endSignal);
      while (::waitpid(pid, nullptr, 0) < 0) {
      }
      gone = true;
      start = Clock::now();  // the window's end gets a time limit of its own
      timeoutMs = 5000;
    }
    if (!gone && ::waitpid(pid, nullptr, WNOHANG) == pid) {
      gone = true;
      s.error = "the program ended before it showed a window";
    }
    const double left = timeoutMs - MsSince(start);
    if (left <= 0) {
      if (!s.ok) s.error = "no window was shown in time";
      break;
    }
    pollfd p{fd, POLLIN, 0};
    ::poll(&p, 1, static_cast<int>(std::min(left, 50.0)) + 1);
  }
  if (!gone) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  if (!s.error.empty()) s.ok = false;
  return s;
}

}  // namespace zvl::bench
