#pragma once

#include <QWidget>

#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace kavrun {

class LinkLabelWidget;

// The main window as designed: 517 x 343, its controls at their places, each
// named after its design name. Behaviour is bound by the application.
class MainWindow : public QWidget {
  public:
    MainWindow();

    QPushButton* addButton;
    QPushButton* modifyButton;
    QPushButton* deleteButton;
    QPushButton* importButton;
    QPushButton* exportButton;
    QPushButton* clearButton;
    QPushButton* countButton;
    LinkLabelWidget* encyclopediaLink;
    QLineEdit* extensionBox;
    QPushButton* encyclopediaButton;
    QPlainTextEdit* annotationBox;
    QGroupBox* importSettings;
    QLabel* importLabel;
    QRadioButton* keepRadio;
    QRadioButton* overwriteRadio;
    QRadioButton* autoRadio;
    QRadioButton* manualRadio;
    QPushButton* closeSettingsButton;

    std::function<void()> onResized;
    std::function<void()> onClosing;
    std::function<void()> onImportRightReleased;
    // Runs once, after the window was first painted on screen.
    std::function<void()> onFirstPainted;

    // Puts the window at the centre of its screen with the designed outer size.
    void placeAsDesigned();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The window manager's frame is known only some time after the window is
    // shown; the designed outer size is applied again once, when it is.
    bool placedWithFrame_ = false;
    bool painted_ = false;
};

}  // namespace kavrun
