// The main window: the address or local file, the output folder, the format, the mode, and the
// buttons that start a request. It reads its settings at creation and writes them when it closes.
#pragma once

#include "app/StartChecks.h"
#include "platform/Messages.h"
#include "ui/skin/LinkLabel.h"

#include <QCoreApplication>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QMimeData;
class QLineEdit;
class QMenu;
class QAction;
class QPushButton;
class QRadioButton;

namespace download {
class PlaylistProbe;
struct PlaylistAnswer;
}  // namespace download
namespace platform {
class ClipboardWatch;
}
namespace resources {
struct MainPictures;
}

namespace app {

class QueueSession;

// What a second copy of the program sends to bring this window forward.
struct ShowInstance {};

// The main window's class name; the single-instance socket is named after it.
extern const char* const kMainWindowClassName;

// The window is driven through its controls: each has an object name (its member's name, such as
// "startButton" or "splitChaptersAction") by which tests and tools find it.
class MainWindow : public QWidget {
  Q_DECLARE_TR_FUNCTIONS(MainWindow)

 public:
  MainWindow();  // reads the settings
  ~MainWindow() override;

  platform::MailboxRef<ShowInstance> mailbox() const { return mailbox_->ref(); }

  // The queue, opened (and its store read) at its first use.
  QueueSession& queueSession();
  bool hasQueueSession() const { return queue_ != nullptr; }
  // Start with one page address that may hold a list: the resolver is asked first (the Start button waits
  // meanwhile), then the box "This page holds a list of N videos. Convert all of them?" chooses between the
  // queue (All), the download window (Only this video) and nothing (Cancel). True while the resolver is
  // asked.
  bool probing() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void createControls();
  void createOutputPanel();
  void createBottomControls();
  void createMenu();
  void setUpKeyboardAndNames();
  void showPictures(const resources::MainPictures& pictures);
  void applyMode(int mode);
  void fitExampleAddress();
  StartInput startInput() const;   // the fields as Start reads them
  RequestChoices choices() const;  // the folder, format and options the fields hold
  void startChecked();
  void onProbed(const download::PlaylistAnswer& answer);

  void loadSettings();
  void saveSettings();

  // Event handlers.
  void onFirstShow();
  void onClose();
  void onBrowseFolderClicked();
  void onExitClicked();
  void onStartClicked();
  void onShowFilesClicked();
  void onSelectFileClicked();
  void onDownloadConvertClicked();
  void onConvertLocalClicked();
  void onClipboardChanged();
  void showPopupMenu();              // pops the menu up where the mouse is
  void showPopupMenuFromKeyboard();  // below the menu image
  void onHomePageTriggered();
  void onDonateTriggered();
  void onMakerNameClicked();
  void onUpdateLinkClicked();
  void onAboutTriggered();
  void onSetAccountTriggered();
  // Opens the browser window of the pages' profile on the address field's web address, or on the home
  // site's sign-in page, for the user to sign in to a site once.
  void onSignInTriggered();
  void onShowInstance();
  void onQueueTriggered();

  // Adds page addresses and local files to the queue with the window's folder, format and options, and shows
  // the queue window. False when nothing was added (the folder is missing and not made, or the pages cannot
  // be loaded: the user is told).
  // `album`: the items are the entries of a list of that name, in order (their track numbers and count).
  bool queueItems(const std::vector<std::string>& items, const std::string& album = std::string());
  // Dropped or pasted data: several addresses or files are queued; one goes into its field (or into the queue
  // while the queue is busy). False when it holds no address and no file.
  bool takeItems(const QMimeData& mime);
  // At the first show: a queue left in the store is read, a moved-aside database told, and unfinished items
  // offered to go on ("N items were not finished. Continue?"; No leaves them stopped).
  void checkQueueAtStart();

  // The settings and the account as the window holds them.
  std::string outputDir_;
  int modeIndex_ = 0;
  int formatIndex_ = 1;
  bool splitChapters_ = false;
  bool evenLoudness_ = false;
  std::string accountName_;
  std::string accountPassword_;

  QLabel* bannerImage_ = nullptr;
  QLabel* logoImage_ = nullptr;
  QLabel* makerNameLabel_ = nullptr;
  QLabel* taglineLabel_ = nullptr;
  QLabel* updateIcon_ = nullptr;
  skin::LinkLabel* updateLink_ = nullptr;
  QFrame* contentPanel_ = nullptr;
  QLabel* sourceLabel_ = nullptr;
  QLabel* exampleUrlLink_ = nullptr;
  QLabel* exampleUrlEnd_ = nullptr;
  QLineEdit* urlEdit_ = nullptr;
  QLineEdit* localFileEdit_ = nullptr;
  QPushButton* selectFileButton_ = nullptr;
  QFrame* upperSeparator_ = nullptr;
  QFrame* lowerSeparator_ = nullptr;
  QFrame* outputPanel_ = nullptr;
  QLabel* outputFolderLabel_ = nullptr;
  QLineEdit* outputFolderEdit_ = nullptr;
  QPushButton* browseFolderButton_ = nullptr;
  QLabel* formatLabel_ = nullptr;
  QComboBox* formatCombo_ = nullptr;
  QRadioButton* downloadConvertRadio_ = nullptr;
  QRadioButton* convertLocalRadio_ = nullptr;
  QLabel* menuImage_ = nullptr;
  QLabel* advancedLink_ = nullptr;
  QPushButton* startButton_ = nullptr;
  QPushButton* showFilesButton_ = nullptr;
  QPushButton* exitButton_ = nullptr;
  QMenu* popupMenu_ = nullptr;
  QAction* homePageAction_ = nullptr;
  QAction* donateAction_ = nullptr;
  QAction* setAccountAction_ = nullptr;
  QAction* signInAction_ = nullptr;
  QAction* splitChaptersAction_ = nullptr;  // checked: a video with chapters becomes one file per chapter
  QAction* evenLoudnessAction_ = nullptr;   // checked: every audio file gets the same loudness
  QAction* queueAction_ = nullptr;          // opens the queue window
  QAction* aboutAction_ = nullptr;

  std::unique_ptr<platform::Mailbox<ShowInstance>> mailbox_;
  std::unique_ptr<platform::ClipboardWatch> clipboard_;
  std::unique_ptr<QueueSession> queue_;
  std::unique_ptr<download::PlaylistProbe> probe_;
  bool shown_ = false;
  bool closed_ = false;
};

// The one main window, while it exists.
extern MainWindow* mainWindow;

}  // namespace app
