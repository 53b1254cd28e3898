#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QTimer>

namespace testing_support {

// A box opened without waiting: its answer comes from a timer that goes with it.
class ScriptedBox final : public platform::OpenBox {
 public:
  explicit ScriptedBox(ScriptedDialogs& dialogs) : dialogs_(dialogs) { ++dialogs_.open_; }
  ~ScriptedBox() override {
    if (open_) {
      --dialogs_.open_;
      ++dialogs_.withdrawn_;
    }
  }
  void answered() {
    open_ = false;
    --dialogs_.open_;
  }
  QObject context;

 private:
  ScriptedDialogs& dialogs_;
  bool open_ = true;
};

ScriptedDialogs::ScriptedDialogs() {
  platform::setDialogs(this);
}

ScriptedDialogs::~ScriptedDialogs() {
  platform::setDialogs(nullptr);
  EXPECT_TRUE(answers_.empty()) << answers_.size() << " scripted dialog answer(s) were never used";
}

DialogAnswer ScriptedDialogs::next(const ShownDialog& shown) {
  shown_.push_back(shown);
  if (hook_) hook_(shown);
  if (answers_.empty()) {
    ADD_FAILURE() << "unexpected dialog: caption \"" << shown.caption << "\", text \"" << shown.text << "\"";
    return {platform::ModalResult::Cancel, {}};
  }
  DialogAnswer answer = answers_.front();
  answers_.pop_front();
  return answer;
}

int ScriptedDialogs::messageBox(const std::string& caption, const std::string& text,
                                platform::DialogIcon icon, platform::DialogButtons buttons) {
  return next({ShownDialog::MessageBox, caption, text, icon, buttons}).result;
}

std::unique_ptr<platform::OpenBox> ScriptedDialogs::openMessageBox(const std::string& caption,
                                                                   const std::string& text,
                                                                   platform::DialogIcon icon,
                                                                   platform::DialogButtons buttons,
                                                                   std::function<void(int result)> answered) {
  const DialogAnswer scripted = next({ShownDialog::MessageBox, caption, text, icon, buttons});
  auto box = std::make_unique<ScriptedBox>(*this);
  ScriptedBox* shown = box.get();
  QTimer::singleShot(scripted.delayMs, &box->context,
                     [shown, result = scripted.result, answered = std::move(answered)] {
                       const std::function<void(int)> answer = answered;  // the box may go inside the call
                       shown->answered();
                       answer(result);
                     });
  return box;
}

bool ScriptedDialogs::selectFolder(const std::string& title, std::string& folder) {
  DialogAnswer answer = next({ShownDialog::SelectFolder, title, {}, {}, {}});
  if (answer.paths.empty()) return false;
  folder = answer.paths.front();
  return true;
}

std::vector<std::string> ScriptedDialogs::openFiles(const std::string& title, const std::string& filter,
                                                    const std::string&) {
  return next({ShownDialog::OpenFiles, title, filter, {}, {}}).paths;
}

}  // namespace testing_support
