#include "Dialogs.h"

#include <QObject>
#include <QTimer>

namespace platform {
namespace {

// The box of the default openMessageBox: a call of messageBox() queued for the event loop, which goes with
// it.
class QueuedBox final : public OpenBox {
 public:
  QObject context;
};

// Used when no dialogs are installed (a headless tool): every question is cancelled.
class CancelDialogs final : public Dialogs {
 public:
  int messageBox(const std::string&, const std::string&, DialogIcon, DialogButtons buttons) override {
    return buttons == DialogButtons::Ok ? ModalResult::Ok : ModalResult::Cancel;
  }
  bool selectFolder(const std::string&, std::string&) override { return false; }
  std::vector<std::string> openFiles(const std::string&, const std::string&, const std::string&) override {
    return {};
  }
};

Dialogs* installedDialogs = nullptr;
Dialogs* defaultDialogs = nullptr;

}  // namespace

std::unique_ptr<OpenBox> Dialogs::openMessageBox(const std::string& caption, const std::string& text,
                                                 DialogIcon icon, DialogButtons buttons,
                                                 std::function<void(int result)> answered) {
  auto box = std::make_unique<QueuedBox>();
  QTimer::singleShot(0, &box->context, [this, caption, text, icon, buttons, answered = std::move(answered)] {
    answered(messageBox(caption, text, icon, buttons));
  });
  return box;
}

Dialogs& currentDialogs() {
  static CancelDialogs cancel;
  if (installedDialogs != nullptr) return *installedDialogs;
  return defaultDialogs != nullptr ? *defaultDialogs : cancel;
}

void setDialogs(Dialogs* dialogs) {
  installedDialogs = dialogs;
}
void setDefaultDialogs(Dialogs* dialogs) {
  defaultDialogs = dialogs;
}

}  // namespace platform
