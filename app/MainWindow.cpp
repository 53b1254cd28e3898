#include "app/MainWindow.h"

#include "app/AboutBox.h"
#include "app/FolderPicker.h"
#include "app/LoginDialog.h"
#include "app/QueueSession.h"
#include "app/QueueWindow.h"
#include "app/StartRequest.h"
#include "common/Addresses.h"
#include "common/AudioFormats.h"
#include "common/Settings.h"
#include "common/SiteConfig.h"
#include "common/Text.h"
#include "download/sites/PlaylistProbe.h"
#include "platform/ClipboardWatch.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/Shell.h"
#include "platform/browser/WebEngineModule.h"
#include "queue/Queue.h"
#include "queue/QueueStore.h"
#include "resources/Pictures.h"
#include "resources/Strings.h"
#include "resources/WebLinks.h"
#include "ui/skin/Controls.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

namespace app {

const char* const kMainWindowClassName = "Karvel Clipwave Made by Karvel Software";
MainWindow* mainWindow = nullptr;

namespace {

constexpr int kClientWidth = 407;
constexpr int kClientHeight = 334;
constexpr std::size_t kMaxClipboardText = 64 * 1024;  // longer copied text is never an address
// Pasted or dropped text read for addresses: 10,000 long addresses fit.
constexpr std::size_t kMaxDroppedText = 16 * 1024 * 1024;

QString toQt(const std::string& text) {
  return QString::fromStdString(text);
}

// The label's text colour, set in its palette: a style sheet would do the same at a higher cost.
void setTextColour(QLabel* label, const QColor& colour) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
}

// A place for a picture, given once it is drawn.
QLabel* createPicture(QWidget* parent, QSize size, int left, int top) {
  auto* image = new QLabel(parent);
  image->setGeometry(QRect(QPoint(left, top), size));
  return image;
}

}  // namespace

MainWindow::MainWindow()
    : mailbox_(
          std::make_unique<platform::Mailbox<ShowInstance>>([this](ShowInstance&) { onShowInstance(); })) {
  mainWindow = this;
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setFixedSize(kClientWidth, kClientHeight);
  setFont(skin::windowFont());
  // The pictures are drawn on a second thread while the controls are made.
  std::future<resources::MainPictures> pictures = resources::drawMainPictures(QSize(kClientWidth, 50));
  createControls();

  // The clipboard watch, the title, the account and the settings.
  lowerSeparator_->move(0, lowerSeparator_->y());
  clipboard_ = std::make_unique<platform::ClipboardWatch>([this] { onClipboardChanged(); });
  setWindowTitle(toQt(resources::loadString(resources::StringId::Title)));
  accountName_.clear();
  accountPassword_.clear();
  loadSettings();
  updateLink_->setLinkColours(Qt::white, updateLink_->hoverColour());
  showPictures(pictures.get());

  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(kClientWidth / 2, kClientHeight / 2));
  }
  setUpKeyboardAndNames();
}

// The keyboard and screen readers: the links and the menu image answer Enter and Space as a click, Shift+F10
// and the Menu key open the pop-up menu, the example address (which does nothing when clicked) is passed over
// by Tab, and each field and list is labelled by the caption above it. Every control gets its object name.
void MainWindow::setUpKeyboardAndNames() {
  connect(updateLink_, &skin::ClickableLabel::clicked, this, [this] { onUpdateLinkClicked(); });
  for (QLabel* opener : {menuImage_, advancedLink_})
    connect(qobject_cast<skin::ClickableLabel*>(opener), &skin::ClickableLabel::clicked, this,
            [this](bool byKeyboard) { byKeyboard ? showPopupMenuFromKeyboard() : showPopupMenu(); });
  for (const QKeySequence& keys : {QKeySequence(Qt::SHIFT | Qt::Key_F10), QKeySequence(Qt::Key_Menu)}) {
    auto* shortcut = new QShortcut(keys, this);
    connect(shortcut, &QShortcut::activated, this, [this] { showPopupMenuFromKeyboard(); });
  }
  exampleUrlLink_->setFocusPolicy(Qt::NoFocus);
  const std::pair<QObject*, const char*> named[] = {
      {bannerImage_, "bannerImage"},
      {logoImage_, "logoImage"},
      {makerNameLabel_, "makerNameLabel"},
      {taglineLabel_, "taglineLabel"},
      {updateIcon_, "updateIcon"},
      {updateLink_, "updateLink"},
      {contentPanel_, "contentPanel"},
      {sourceLabel_, "sourceLabel"},
      {exampleUrlLink_, "exampleUrlLink"},
      {exampleUrlEnd_, "exampleUrlEnd"},
      {urlEdit_, "urlEdit"},
      {localFileEdit_, "localFileEdit"},
      {selectFileButton_, "selectFileButton"},
      {upperSeparator_, "upperSeparator"},
      {lowerSeparator_, "lowerSeparator"},
      {outputPanel_, "outputPanel"},
      {outputFolderLabel_, "outputFolderLabel"},
      {outputFolderEdit_, "outputFolderEdit"},
      {browseFolderButton_, "browseFolderButton"},
      {formatLabel_, "formatLabel"},
      {formatCombo_, "formatCombo"},
      {downloadConvertRadio_, "downloadConvertRadio"},
      {convertLocalRadio_, "convertLocalRadio"},
      {menuImage_, "menuImage"},
      {advancedLink_, "advancedLink"},
      {startButton_, "startButton"},
      {showFilesButton_, "showFilesButton"},
      {exitButton_, "exitButton"},
      {popupMenu_, "popupMenu"},
      {homePageAction_, "homePageAction"},
      {donateAction_, "donateAction"},
      {setAccountAction_, "setAccountAction"},
      {signInAction_, "signInAction"},
      {splitChaptersAction_, "splitChaptersAction"},
      {evenLoudnessAction_, "evenLoudnessAction"},
      {queueAction_, "queueAction"},
      {aboutAction_, "aboutAction"},
  };
  for (const auto& [control, name] : named) control->setObjectName(QLatin1String(name));
  sourceLabel_->setBuddy(modeIndex_ == 1 ? localFileEdit_ : urlEdit_);
  outputFolderLabel_->setBuddy(outputFolderEdit_);
  formatLabel_->setBuddy(formatCombo_);
}

MainWindow::~MainWindow() {
  if (!closed_) onClose();
  if (mainWindow == this) mainWindow = nullptr;
}

void MainWindow::createControls() {
  bannerImage_ = createPicture(this, QSize(kClientWidth, 50), 0, 0);
  bannerImage_->setScaledContents(true);
  logoImage_ = createPicture(this, resources::kLogoSize, 8, 8);
  logoImage_->setCursor(Qt::PointingHandCursor);
  makerNameLabel_ = skin::createLabel(this, "Karvel Software", 65, 8);
  QFont titleFont = makerNameLabel_->font();
  titleFont.setBold(true);
  titleFont.setPixelSize(15);
  makerNameLabel_->setFont(titleFont);
  makerNameLabel_->adjustSize();
  setTextColour(makerNameLabel_, Qt::white);
  makerNameLabel_->setCursor(Qt::PointingHandCursor);
  taglineLabel_ = skin::createLabel(this, tr("Convert youtube video to mp3"), 66, 27);
  taglineLabel_->resize(266, taglineLabel_->height());
  setTextColour(taglineLabel_, Qt::white);
  updateIcon_ = createPicture(this, resources::kUpdateSize, 0, 9);
  updateLink_ = skin::createLinkLabel(this, tr("Check for updates..."), 0, 18, Qt::blue, Qt::red);

  contentPanel_ = skin::createPanel(this, 8, 50, kClientWidth - 16, kClientHeight - 50);
  sourceLabel_ = skin::createLabel(
      contentPanel_, toQt(resources::loadString(resources::StringId::EnterVideoUrlExample)), 0, 8);
  exampleUrlLink_ = skin::createLinkLabel(contentPanel_, toQt(common::homeSite().examplePage), 132, 8);
  exampleUrlEnd_ = skin::createLabel(contentPanel_, ")", 368, 8);
  exampleUrlEnd_->hide();
  urlEdit_ = skin::createEdit(contentPanel_, 0, 32, 390, 20);
  localFileEdit_ = skin::createEdit(contentPanel_, 0, 32, 294, 20);
  selectFileButton_ = skin::createButton(contentPanel_, tr("Browser..."), 305, 30, 80, 23);
  selectFileButton_->setToolTip(tr("Select local video file"));
  upperSeparator_ = skin::createPanel(contentPanel_, 0, 63, 390, 2, true);
  lowerSeparator_ = skin::createPanel(contentPanel_, 0, 126, 390, 2, true);
  createOutputPanel();
  createBottomControls();

  connect(selectFileButton_, &QPushButton::clicked, this, [this] { onSelectFileClicked(); });
  connect(browseFolderButton_, &QPushButton::clicked, this, [this] { onBrowseFolderClicked(); });
  connect(startButton_, &QPushButton::clicked, this, [this] { onStartClicked(); });
  connect(showFilesButton_, &QPushButton::clicked, this, [this] { onShowFilesClicked(); });
  connect(exitButton_, &QPushButton::clicked, this, [this] { onExitClicked(); });
  connect(downloadConvertRadio_, &QRadioButton::clicked, this, [this] { onDownloadConvertClicked(); });
  connect(convertLocalRadio_, &QRadioButton::clicked, this, [this] { onConvertLocalClicked(); });
  // Several addresses pasted or dropped into the address field go to the queue; links and files dropped on
  // the window too.
  urlEdit_->installEventFilter(this);
  localFileEdit_->installEventFilter(this);
  setAcceptDrops(true);
  for (QWidget* clickable : {logoImage_, makerNameLabel_}) clickable->installEventFilter(this);
  createMenu();
}

void MainWindow::showPictures(const resources::MainPictures& pictures) {
  setWindowIcon(QIcon(QPixmap::fromImage(pictures.icon)));
  bannerImage_->setPixmap(QPixmap::fromImage(pictures.banner));
  logoImage_->setPixmap(QPixmap::fromImage(pictures.logo));
  updateIcon_->setPixmap(QPixmap::fromImage(pictures.update));
}

void MainWindow::createOutputPanel() {
  outputPanel_ = skin::createPanel(contentPanel_, 0, 70, 390, 50);
  outputFolderLabel_ = skin::createLabel(outputPanel_, tr("Output Folder:"), 0, 3);
  outputFolderEdit_ = skin::createEdit(outputPanel_, 0, 25, 294, 20);
  browseFolderButton_ = skin::createButton(outputPanel_, tr("Browser..."), 305, 23, 80, 23);
  browseFolderButton_->setToolTip(tr("Set your default output folder"));
}

void MainWindow::createBottomControls() {
  formatLabel_ = skin::createLabel(contentPanel_, tr("Convert to:"), 0, 138);
  formatCombo_ = skin::createDropDownList(contentPanel_, 0, 158, 390, 21);
  for (const common::AudioFormat& format : common::audioFormats())
    formatCombo_->addItem(QCoreApplication::translate("AudioFormats", format.listText.data()));
  formatCombo_->setCurrentIndex(1);
  downloadConvertRadio_ =
      skin::createRadioButton(contentPanel_, tr("Download and convert video from YouTube"), 0, 190);
  convertLocalRadio_ =
      skin::createRadioButton(contentPanel_, tr("Convert video from local FLV file"), 0, 214);
  downloadConvertRadio_->setChecked(true);
  menuImage_ = skin::createShiftImage(contentPanel_, resources::menuPicture(false),
                                      resources::menuPicture(true), 3, 242);
  menuImage_->setToolTip(tr("Click to popup the menu"));
  advancedLink_ = skin::createLinkLabel(contentPanel_, tr("Advanced"), 37, 260);
  QFont bold = advancedLink_->font();
  bold.setBold(true);
  advancedLink_->setFont(bold);
  advancedLink_->adjustSize();
  startButton_ = skin::createButton(contentPanel_, tr("Start..."), 117, 249, 80, 23);
  showFilesButton_ = skin::createButton(contentPanel_, tr("Show Files..."), 211, 249, 80, 23);
  exitButton_ = skin::createButton(contentPanel_, tr("Exit"), 305, 249, 80, 23);
}

void MainWindow::createMenu() {
  popupMenu_ = skin::createPopupMenu(this);
  homePageAction_ = popupMenu_->addAction(tr("&Home Page"), this, [this] { onHomePageTriggered(); });
  popupMenu_->addSeparator();
  donateAction_ = popupMenu_->addAction(tr("&Donate"), this, [this] { onDonateTriggered(); });
  popupMenu_->addSeparator();
  setAccountAction_ =
      popupMenu_->addAction(tr("&Set YouTube Account"), this, [this] { onSetAccountTriggered(); });
  setAccountAction_->setVisible(false);  // the account is not used by this build
  signInAction_ = popupMenu_->addAction(tr("Sign in to a site..."), this, [this] { onSignInTriggered(); });
  popupMenu_->addSeparator();
  splitChaptersAction_ = popupMenu_->addAction(tr("Split into chapters"));
  splitChaptersAction_->setCheckable(true);
  connect(splitChaptersAction_, &QAction::toggled, this, [this](bool checked) { splitChapters_ = checked; });
  evenLoudnessAction_ = popupMenu_->addAction(tr("Even loudness"));
  evenLoudnessAction_->setCheckable(true);
  connect(evenLoudnessAction_, &QAction::toggled, this, [this](bool checked) { evenLoudness_ = checked; });
  popupMenu_->addSeparator();
  queueAction_ = popupMenu_->addAction(tr("&Queue..."), this, [this] { onQueueTriggered(); });
  popupMenu_->addSeparator();
  aboutAction_ = popupMenu_->addAction(tr("&About..."), this, [this] { onAboutTriggered(); });
}

void MainWindow::loadSettings() {
  const common::Settings settings = common::readSettings();
  outputDir_ = settings.outputFolder;
  modeIndex_ = settings.mode;
  formatIndex_ = settings.formatIndex;
  splitChapters_ = settings.splitChapters;
  evenLoudness_ = settings.evenLoudness;
  if (splitChaptersAction_ != nullptr) splitChaptersAction_->setChecked(splitChapters_);
  if (evenLoudnessAction_ != nullptr) evenLoudnessAction_->setChecked(evenLoudness_);
}

void MainWindow::saveSettings() {
  const std::string typed = outputFolderEdit_->text().toStdString();
  if (platform::directoryExists(typed)) outputDir_ = typed;
  if (downloadConvertRadio_->isChecked()) modeIndex_ = 0;
  if (convertLocalRadio_->isChecked()) modeIndex_ = 1;
  formatIndex_ = formatCombo_->currentIndex();
  common::writeSettings({.outputFolder = outputDir_,
                         .mode = modeIndex_,
                         .formatIndex = formatIndex_,
                         .splitChapters = splitChapters_,
                         .evenLoudness = evenLoudness_});
}

void MainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shown_) return;
  shown_ = true;
  onFirstShow();
}

void MainWindow::onFirstShow() {
  if (modeIndex_ == 0) {
    downloadConvertRadio_->setChecked(true);
    applyMode(0);
  } else if (modeIndex_ == 1) {
    convertLocalRadio_->setChecked(true);
    applyMode(1);
  }
  outputFolderEdit_->setText(toQt(outputDir_));
  formatCombo_->setCurrentIndex(formatIndex_ >= 0 && formatIndex_ < formatCombo_->count() ? formatIndex_
                                                                                          : -1);
  bannerImage_->setGeometry(0, 0, width(), 50);
  bannerImage_->lower();
  updateLink_->move(width() - updateLink_->width() - 10, updateLink_->y());
  updateIcon_->move(updateLink_->x() - 20, updateIcon_->y());
  localFileEdit_->setGeometry(urlEdit_->x(), urlEdit_->y(), outputFolderEdit_->width(),
                              localFileEdit_->height());
  // Once the window is up: the queue a previous run left.
  QTimer::singleShot(0, this, [this] { checkQueueAtStart(); });
}

void MainWindow::checkQueueAtStart() {
  if (queue_ || !platform::fileExists(queue::queueDatabasePath())) return;
  QueueSession& session = queueSession();
  const int unfinished = session.unfinished();
  if (unfinished == 0) return;
  const std::string question =
      unfinished == 1 ? tr("1 item was not finished. Continue?").toStdString()
                      : tr("%1 items were not finished. Continue?").arg(unfinished).toStdString();
  const int answer =
      platform::currentDialogs().messageBox(resources::loadString(resources::StringId::Title), question,
                                            platform::DialogIcon::Question, platform::DialogButtons::YesNo);
  if (answer == platform::ModalResult::Yes) {
    session.queue().continueUnfinished();
  } else {
    session.queue().leaveUnfinished();
  }
  session.showWindow();
}

void MainWindow::applyMode(int mode) {
  const bool download = mode == 0;
  formatLabel_->setEnabled(true);
  formatCombo_->setEnabled(true);
  sourceLabel_->setText(toQt(resources::loadString(download ? resources::StringId::EnterVideoUrlExample
                                                            : resources::StringId::SelectVideoFile)));
  sourceLabel_->adjustSize();
  fitExampleAddress();
  exampleUrlLink_->setVisible(download);
  exampleUrlEnd_->setVisible(download);
  urlEdit_->setVisible(download);
  localFileEdit_->setVisible(!download);
  selectFileButton_->setVisible(!download);
  sourceLabel_->setBuddy(download ? urlEdit_ : localFileEdit_);
}

// Keeps the example address clear of the caption before it and closes it with ")" right after it, whatever
// the width of the font the system gives.
void MainWindow::fitExampleAddress() {
  exampleUrlLink_->move(std::max(132, sourceLabel_->x() + sourceLabel_->width()), exampleUrlLink_->y());
  exampleUrlEnd_->move(exampleUrlLink_->x() + exampleUrlLink_->width(), exampleUrlEnd_->y());
}

void MainWindow::onDownloadConvertClicked() {
  applyMode(0);
}
void MainWindow::onConvertLocalClicked() {
  applyMode(1);
}

void MainWindow::onClipboardChanged() {
  const std::optional<std::string> text = platform::ClipboardWatch::text(kMaxClipboardText);
  if (!text) return;
  const std::string trimmed = common::trim(*text);
  if (common::clipboardTakes(trimmed)) urlEdit_->setText(toQt(trimmed));
}

void MainWindow::onShowInstance() {
  show();
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
}

void MainWindow::onBrowseFolderClicked() {
  std::string folder;
  if (!selectFolder(resources::loadString(resources::StringId::SelectDirectory), "", folder)) return;
  outputFolderEdit_->setText(toQt(folder));
  outputDir_ = outputFolderEdit_->text().toStdString();
}

void MainWindow::onExitClicked() {
  close();
}

void MainWindow::onStartClicked() {
  try {
    // Several addresses in the field, or one while the queue is busy: to the queue.
    if (downloadConvertRadio_->isChecked()) {
      const std::vector<std::string> addresses = addressesIn(urlEdit_->text().toStdString());
      if (addresses.size() > 1 || (addresses.size() == 1 && queue_ && queue_->busy())) {
        if (queueItems(addresses)) urlEdit_->clear();
        return;
      }
    } else if (convertLocalRadio_->isChecked() && queue_ && queue_->busy() &&
               platform::fileExists(localFileEdit_->text().toStdString())) {
      if (queueItems({localFileEdit_->text().toStdString()})) localFileEdit_->clear();
      return;
    }
    const app::StartInput input = startInput();
    // A page that may hold a list is asked about first; its answer starts the request.
    const std::string address = common::trim(input.address);
    if (input.source == app::StartInput::Source::PageAddress && asksForList(address)) {
      if (probing()) return;
      probe_ = std::make_unique<download::PlaylistProbe>();
      // The request goes on with the fields as they are now.
      startButton_->setEnabled(false);
      urlEdit_->setReadOnly(true);
      setCursor(Qt::BusyCursor);
      probe_->start(address, [this](download::PlaylistAnswer answer) {
        // The box is not opened from inside the probe's call.
        QTimer::singleShot(0, this, [this, answer = std::move(answer)] { onProbed(answer); });
      });
      return;
    }
    startChecked();
  } catch (...) {
    // A failed request leaves nothing to report; the main window stays usable.
  }
}

bool MainWindow::probing() const {
  return probe_ != nullptr && probe_->running();
}

app::StartInput MainWindow::startInput() const {
  using Source = app::StartInput::Source;
  return {.source = downloadConvertRadio_->isChecked() ? Source::PageAddress
                    : convertLocalRadio_->isChecked()  ? Source::LocalFile
                                                       : Source::Unchosen,
          .address = urlEdit_->text().toStdString(),
          .localFile = localFileEdit_->text().toStdString(),
          .outputFolder = outputFolderEdit_->text().toStdString(),
          .formatIndex = formatCombo_->currentIndex(),
          .splitChapters = splitChapters_,
          .evenLoudness = evenLoudness_,
          .list = {}};
}

RequestChoices MainWindow::choices() const {
  return {.outputFolder = outputFolderEdit_->text().toStdString(),
          .formatIndex = formatCombo_->currentIndex(),
          .splitChapters = splitChapters_,
          .evenLoudness = evenLoudness_};
}

void MainWindow::startChecked() {
  if (std::optional<std::string> folder = app::startRequest(this, startInput()))
    outputDir_ = std::move(*folder);
}

void MainWindow::onProbed(const download::PlaylistAnswer& answer) {
  probe_.reset();
  startButton_->setEnabled(true);
  urlEdit_->setReadOnly(false);
  unsetCursor();
  if (closed_) return;
  if (answer.status != download::PlaylistAnswer::Status::Playlist) {
    // A single video, or no answer: the request goes on as for any page; its job tells its own failure.
    startChecked();
    return;
  }
  const std::size_t count = answer.entries.size();
  const std::string question =
      count == 1 ? tr("This page holds a list of 1 video. Convert all of them?").toStdString()
                 : tr("This page holds a list of %1 videos. Convert all of them?").arg(count).toStdString();
  const int choice = platform::currentDialogs().messageBox(resources::loadString(resources::StringId::Title),
                                                           question, platform::DialogIcon::Question,
                                                           platform::DialogButtons::AllOnlyThisCancel);
  if (choice == platform::ModalResult::No) {
    startChecked();
    return;
  }
  if (choice != platform::ModalResult::Yes) return;
  std::vector<std::string> pages;
  pages.reserve(count);
  for (const download::PlaylistEntry& entry : answer.entries) pages.push_back(entry.url);
  if (queueItems(pages, answer.title.empty() ? tr("Playlist").toStdString() : answer.title))
    urlEdit_->clear();
}

void MainWindow::onShowFilesClicked() {
  outputDir_ = outputFolderEdit_->text().toStdString();
  showFiles(outputDir_);
}

void MainWindow::onSelectFileClicked() {
  const std::vector<std::string> chosen = selectLocalFiles();
  if (chosen.size() == 1) localFileEdit_->setText(toQt(chosen.front()));
  if (chosen.size() < 2) return;
  // Several files: the ones that are there go to the queue.
  std::vector<std::string> files;
  std::copy_if(chosen.begin(), chosen.end(), std::back_inserter(files),
               [](const std::string& file) { return platform::fileExists(file); });
  queueItems(files);
}

QueueSession& MainWindow::queueSession() {
  if (!queue_) {
    queue_ = std::make_unique<QueueSession>();
    const std::string message = queue_->open();
    if (!message.empty())
      platform::currentDialogs().messageBox(resources::loadString(resources::StringId::Title), message,
                                            platform::DialogIcon::Warning, platform::DialogButtons::Ok);
  }
  return *queue_;
}

void MainWindow::onQueueTriggered() {
  queueSession().showWindow();
}

bool MainWindow::queueItems(const std::vector<std::string>& items, const std::string& album) {
  if (items.empty()) return false;
  const RequestChoices request = choices();
  if (!ensureQueueFolder(request.outputFolder)) return false;
  outputDir_ = request.outputFolder;
  const bool pages = std::any_of(items.begin(), items.end(),
                                 [](const std::string& item) { return !platform::fileExists(item); });
  // Pages are read by the web engine's module: without it only the files are queued, and the user is told.
  const bool pagesReadable = !pages || platform::loadWebEngineModule();
  if (!pagesReadable)
    platform::currentDialogs().messageBox(resources::loadString(resources::StringId::Title),
                                          platform::webEngineMissingMessage(), platform::DialogIcon::Error,
                                          platform::DialogButtons::Ok);
  std::vector<download::JobInput> inputs;
  inputs.reserve(items.size());
  for (std::size_t k = 0; k < items.size(); ++k) {
    // A file that is gone (or never was) is no page address either: it is left out.
    if (!isQueueItem(items[k]) || (!pagesReadable && !platform::fileExists(items[k]))) continue;
    // The entries of a list: their place and the list's length and name, for the audio files' tags.
    inputs.push_back(
        queuedInput(items[k], request, album.empty() ? ListPlace() : ListPlace::of(k, items.size(), album)));
  }
  if (inputs.empty()) return false;
  queueSession().add(std::move(inputs));
  return true;
}

bool MainWindow::takeItems(const QMimeData& mime) {
  std::vector<std::string> items;
  if (mime.hasUrls()) {
    for (const QUrl& url : mime.urls()) {
      const std::string item =
          url.isLocalFile() ? url.toLocalFile().toStdString() : url.toString().toStdString();
      if (url.isLocalFile() ? platform::fileExists(item) : common::isWebAddress(item)) items.push_back(item);
    }
  } else if (mime.hasText()) {
    const std::string text = mime.text().left(static_cast<qsizetype>(kMaxDroppedText)).toStdString();
    items = addressesIn(text);
  }
  if (items.empty()) return false;
  if (items.size() > 1 || (queue_ && queue_->busy())) {
    queueItems(items);
    return true;
  }
  // One item alone goes into its field, ready for Start.
  const bool file = platform::fileExists(items.front());
  (file ? convertLocalRadio_ : downloadConvertRadio_)->setChecked(true);
  applyMode(file ? 1 : 0);
  (file ? localFileEdit_ : urlEdit_)->setText(toQt(items.front()));
  return true;
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls() || event->mimeData()->hasText()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  if (takeItems(*event->mimeData())) event->acceptProposedAction();
}

void MainWindow::showPopupMenu() {
  popupMenu_->popup(QCursor::pos());
}
void MainWindow::showPopupMenuFromKeyboard() {
  popupMenu_->popup(menuImage_->mapToGlobal(QPoint(0, menuImage_->height())));
}
void MainWindow::onHomePageTriggered() {
  platform::openUrl(resources::loadString(resources::StringId::ProductPage));
}
void MainWindow::onDonateTriggered() {
  platform::openUrl(resources::loadString(resources::StringId::DonationPage));
}
void MainWindow::onMakerNameClicked() {
  platform::openUrl(resources::kMakerSite);
}
void MainWindow::onUpdateLinkClicked() {
  platform::openUrl(resources::kUpdatePage);
}

void MainWindow::onAboutTriggered() {
  AboutBox about(this);
  about.exec();
}

void MainWindow::onSignInTriggered() {
  try {
    platform::openSignInWindow(signInAddress(urlEdit_->text().trimmed().toStdString()), this);
  } catch (const platform::BrowserError& error) {
    platform::currentDialogs().messageBox(resources::loadString(resources::StringId::Title), error.what(),
                                          platform::DialogIcon::Error, platform::DialogButtons::Ok);
  }
}

void MainWindow::onSetAccountTriggered() {
  LoginDialog login(this);
  if (!accountName_.empty()) {
    login.userNameEdit->setText(toQt(accountName_));
    login.passwordEdit->setText(toQt(accountPassword_));
  }
  if (login.exec() != platform::ModalResult::Ok) return;
  accountName_ = login.userNameEdit->text().toStdString();
  accountPassword_ = login.passwordEdit->text().toStdString();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == urlEdit_ || watched == localFileEdit_) {
    // Text pasted into the address field that holds several addresses goes to the queue, and so do several
    // items dropped on either field; anything else is the field's own.
    if (watched == urlEdit_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) {
      const QString text = QGuiApplication::clipboard()->text().left(static_cast<qsizetype>(kMaxDroppedText));
      const std::vector<std::string> addresses = addressesIn(text.toStdString());
      if (addresses.size() > 1) {
        queueItems(addresses);
        return true;
      }
    }
    if (event->type() == QEvent::DragEnter) {
      auto* enter = static_cast<QDragEnterEvent*>(event);
      if (enter->mimeData()->hasUrls() || enter->mimeData()->hasText()) enter->acceptProposedAction();
      return true;
    }
    if (event->type() == QEvent::DragMove) {
      static_cast<QDragMoveEvent*>(event)->acceptProposedAction();
      return true;
    }
    if (event->type() == QEvent::Drop) {
      auto* drop = static_cast<QDropEvent*>(event);
      if (takeItems(*drop->mimeData())) drop->acceptProposedAction();
      return true;
    }
  }
  if (event->type() == QEvent::MouseButtonRelease) {
    if (watched == logoImage_) onHomePageTriggered();
    if (watched == makerNameLabel_) onMakerNameClicked();
  }
  return QWidget::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (!closed_) onClose();
  event->accept();
}

void MainWindow::onClose() {
  closed_ = true;
  probe_.reset();
  try {
    saveSettings();
  } catch (...) {
  }
  try {
    queue_.reset();  // running items end as stopped; what they downloaded is kept for the next start
  } catch (...) {
  }
  try {
    clipboard_.reset();
  } catch (...) {
  }
}

}  // namespace app
