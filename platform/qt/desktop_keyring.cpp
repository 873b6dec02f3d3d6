#include "platform/qt/desktop_keyring.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include "platform/exceptions.h"

namespace platform {

namespace {

constexpr char kService[] = "penwright";
// A keyring that does not answer within this time counts as absent (a
// D-Bus service that never starts would otherwise hold the window for the
// bus's own 25 s each time).
constexpr int kAnswerMs = 10000;

// Starts the job and waits for its end; false when it did not end in time.
bool Finish(QKeychain::Job& job) {
  QEventLoop loop;
  bool finished = false;
  QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
    finished = true;
    loop.quit();
  });
  QTimer::singleShot(kAnswerMs, &loop, &QEventLoop::quit);
  job.setAutoDelete(false);
  job.start();
  if (!finished) loop.exec();
  return finished;
}

class DesktopKeyring : public SecretStore {
 public:
  bool Available() override {
    if (!available_) {
      // Asking for an entry that may not exist tells whether anything answers.
      QKeychain::ReadPasswordJob job(kService);
      job.setKey("availability probe");
      job.setInsecureFallback(false);
      available_ = Finish(job) && (job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound);
    }
    return *available_;
  }

  std::optional<std::string> Read(const std::string& name) override {
    QKeychain::ReadPasswordJob job(kService);
    job.setKey(QString::fromStdString(name));
    job.setInsecureFallback(false);
    if (!Finish(job)) throw Exception("the keyring did not answer");
    if (job.error() == QKeychain::EntryNotFound) return std::nullopt;
    if (job.error() != QKeychain::NoError) throw Exception(job.errorString().toStdString());
    return job.textData().toStdString();
  }

  void Write(const std::string& name, const std::string& secret) override {
    QKeychain::WritePasswordJob job(kService);
    job.setKey(QString::fromStdString(name));
    job.setInsecureFallback(false);
    job.setTextData(QString::fromStdString(secret));
    if (!Finish(job)) throw Exception("the keyring did not answer");
    if (job.error() != QKeychain::NoError) throw Exception(job.errorString().toStdString());
  }

  void Erase(const std::string& name) override {
    QKeychain::DeletePasswordJob job(kService);
    job.setKey(QString::fromStdString(name));
    job.setInsecureFallback(false);
    if (!Finish(job)) throw Exception("the keyring did not answer");
    if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
      throw Exception(job.errorString().toStdString());
  }

 private:
  std::optional<bool> available_;
};

}  // namespace

std::shared_ptr<SecretStore> MakeDesktopKeyring() { return std::make_shared<DesktopKeyring>(); }

void InstallDesktopKeyring() { SetSecretStore(MakeDesktopKeyring()); }

}  // namespace platform
