#pragma once
// The dial-up control on Linux. Each phone-book entry is an executable file in the dial-up
// folder: dialling runs it with the arguments "connect" and the user name and hands it the
// password on its standard input (never in an argument list); the line is up (state 8192)
// when it exits with 0 within the time-out. Hanging up runs it with "disconnect". A phone
// book without entries stands for a permanent connection: always up, nothing to dial.
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <filesystem>
#include <string>

#include "mainwin/dialer.h"

namespace zvl {

class PhoneBook;

class ScriptDialer : public QObject, public Dialer {
  Q_OBJECT
 public:
  // `book` lists the entries, `folder` holds their programs.
  ScriptDialer(PhoneBook& book, std::filesystem::path folder, QObject* parent = nullptr);
  ~ScriptDialer() override;

  void SetEvents(DialerEvents* events) override { events_ = events; }
  bool DialerIsConnected() override;
  int DialerState() override;
  void DialerSetEntry(const std::string& entry, const std::string& user,
                      const std::string& password) override;
  void DialerDial(int timeoutSeconds) override;
  void DialerHangUp() override;

 private:
  void Finished(int exitCode, QProcess::ExitStatus status);
  void TimedOut();
  void Forget();
  PhoneBook& book_;
  std::filesystem::path folder_;
  DialerEvents* events_ = nullptr;
  QPointer<QProcess> process_;
  QTimer timer_;
  std::string entry_, user_, password_;
  std::string connectedEntry_;  // the entry whose line is up ("" when none)
  std::string attempted_;       // the entry last dialled, until hung up
};

}  // namespace zvl
