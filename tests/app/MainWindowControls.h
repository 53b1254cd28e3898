// The main window's controls as the tests reach them: each found by its object name, as a person's tools
// would find it, rather than through the window's members.
#pragma once

#include "app/MainWindow.h"
#include "ui/skin/LinkLabel.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

#include <cstdio>
#include <cstdlib>

namespace testing_support {

class MainWindowControls {
 public:
  explicit MainWindowControls(const app::MainWindow& window) : window_(window) {}

 private:
  // The window's child named `name`; a missing one ends the test program at once, naming it.
  template <typename T>
  T* find(const char* name) const {
    T* found = window_.findChild<T*>(QLatin1String(name));
    if (found == nullptr) {
      std::fprintf(stderr, "the main window has no %s\n", name);
      std::abort();
    }
    return found;
  }

  const app::MainWindow& window_;

 public:
  QLabel* const bannerImage = find<QLabel>("bannerImage");
  QLabel* const logoImage = find<QLabel>("logoImage");
  QLabel* const makerNameLabel = find<QLabel>("makerNameLabel");
  QLabel* const taglineLabel = find<QLabel>("taglineLabel");
  QLabel* const updateIcon = find<QLabel>("updateIcon");
  skin::LinkLabel* const updateLink = find<skin::LinkLabel>("updateLink");
  QFrame* const contentPanel = find<QFrame>("contentPanel");
  QLabel* const sourceLabel = find<QLabel>("sourceLabel");
  QLabel* const exampleUrlLink = find<QLabel>("exampleUrlLink");
  QLabel* const exampleUrlEnd = find<QLabel>("exampleUrlEnd");
  QLineEdit* const urlEdit = find<QLineEdit>("urlEdit");
  QLineEdit* const localFileEdit = find<QLineEdit>("localFileEdit");
  QPushButton* const selectFileButton = find<QPushButton>("selectFileButton");
  QFrame* const upperSeparator = find<QFrame>("upperSeparator");
  QFrame* const lowerSeparator = find<QFrame>("lowerSeparator");
  QFrame* const outputPanel = find<QFrame>("outputPanel");
  QLabel* const outputFolderLabel = find<QLabel>("outputFolderLabel");
  QLineEdit* const outputFolderEdit = find<QLineEdit>("outputFolderEdit");
  QPushButton* const browseFolderButton = find<QPushButton>("browseFolderButton");
  QLabel* const formatLabel = find<QLabel>("formatLabel");
  QComboBox* const formatCombo = find<QComboBox>("formatCombo");
  QRadioButton* const downloadConvertRadio = find<QRadioButton>("downloadConvertRadio");
  QRadioButton* const convertLocalRadio = find<QRadioButton>("convertLocalRadio");
  QLabel* const menuImage = find<QLabel>("menuImage");
  QLabel* const advancedLink = find<QLabel>("advancedLink");
  QPushButton* const startButton = find<QPushButton>("startButton");
  QPushButton* const showFilesButton = find<QPushButton>("showFilesButton");
  QPushButton* const exitButton = find<QPushButton>("exitButton");
  QMenu* const popupMenu = find<QMenu>("popupMenu");
  QAction* const homePageAction = find<QAction>("homePageAction");
  QAction* const donateAction = find<QAction>("donateAction");
  QAction* const setAccountAction = find<QAction>("setAccountAction");
  QAction* const signInAction = find<QAction>("signInAction");
  QAction* const splitChaptersAction = find<QAction>("splitChaptersAction");
  QAction* const evenLoudnessAction = find<QAction>("evenLoudnessAction");
  QAction* const queueAction = find<QAction>("queueAction");
  QAction* const aboutAction = find<QAction>("aboutAction");
};

// The controls of `window`, found afresh.
inline MainWindowControls controlsOf(const app::MainWindow& window) {
  return MainWindowControls(window);
}

}  // namespace testing_support
