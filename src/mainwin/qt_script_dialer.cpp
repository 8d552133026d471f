/*
 * Runs a phone-book entry's program to bring the line up or down and reports the outcome to the
 * registered listener. DialerSetEntry stores the entry and login, DialerDial starts the program,
 * and then Finished or TimedOut ends the attempt. An attempt dropped through Forget raises no
 * event of its own.
 */
#include "mainwin/qt_script_dialer.h"

#include "mainwin/phone_book.h"

namespace zvl {

namespace {
constexpr int kDialling = 0;  // the entry's program runs: neither up nor down
}  // namespace

ScriptDialer::ScriptDialer(PhoneBook& book, std::filesystem::path folder, QObject* parent)
    : QObject(parent), book_(book), folder_(std::move(folder)) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, [this] { TimedOut(); });
}

ScriptDialer::~ScriptDialer() {
  Forget();
  std::fill(password_.begin(), password_.end(), '\0');
}

bool ScriptDialer::DialerIsConnected() {
  return book_.DialerEntryCount() == 0 || !connectedEntry_.empty();
}

int ScriptDialer::DialerState() {
  if (DialerIsConnected()) return dial::Connected;
  return process_ ? kDialling : dial::Disconnected;
}

void ScriptDialer::DialerSetEntry(const std::string& entry, const std::string& user,
                                  const std::string& password) {
  entry_ = entry;
  user_ = user;
  std::fill(password_.begin(), password_.end(), '\0');
  password_ = password;
}

void ScriptDialer::Forget() {
  timer_.stop();
  if (!process_) return;
  QProcess* p = process_;
  process_ = nullptr;
  // Detached before the kill: the finished signal of the killed program would otherwise run
  // Finished and report a time-out.
  p->disconnect(this);
  p->kill();
  p->waitForFinished(1000);
  p->deleteLater();
}

void ScriptDialer::DialerDial(int timeoutSeconds) {
  Forget();
  auto* p = new QProcess(this);
  process_ = p;
  p->setProgram(QString::fromStdString((folder_ / entry_).string()));
  p->setArguments({"connect", QString::fromStdString(user_)});
  p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p->setStandardOutputFile(QProcess::nullDevice());
  connect(p, &QProcess::finished, this,
          [this](int code, QProcess::ExitStatus status) { Finished(code, status); });
  connect(p, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
    // A program that cannot start emits no finished signal, so the failure is passed on here. A
    // crash emits both signals and would be reported twice if it were handled here too.
    if (e == QProcess::FailedToStart) Finished(-1, QProcess::CrashExit);
  });
  // Kept apart from entry_, so that a hang-up after another entry was chosen still runs the
  // program that was dialled.
  attempted_ = entry_;
  p->start();
  p->write(password_.data(), static_cast<qint64>(password_.size()));
  p->write("\n");
  p->closeWriteChannel();
  timer_.start(timeoutSeconds * 1000);
}

void ScriptDialer::Finished(int exitCode, QProcess::ExitStatus status) {
  timer_.stop();
  if (process_) {
    process_->deleteLater();
    process_ = nullptr;
  }
  if (status == QProcess::NormalExit && exitCode == 0) {
    connectedEntry_ = entry_;
    if (events_) events_->OnDialConnected();
  } else if (events_) {
    events_->OnDialTimeout();
  }
}

void ScriptDialer::TimedOut() {
  Forget();
  if (events_) events_->OnDialTimeout();
}

void ScriptDialer::DialerHangUp() {
  Forget();
  const bool wasUp = !connectedEntry_.empty();
  const std::string entry = wasUp ? connectedEntry_ : attempted_;
  // Cleared before the event goes out: the listener finds the line down, and a second hang-up has
  // no entry to run.
  connectedEntry_.clear();
  attempted_.clear();
  if (entry.empty()) return;
  // A failed dial may have left the line half up: it is taken down as well.
  QProcess::startDetached(QString::fromStdString((folder_ / entry).string()), {"disconnect"});
  if (wasUp && events_) events_->OnDialDisconnected();
}

}  // namespace zvl
