#pragma once

#include <QWidget>

#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kavrun {

class AnnotationEdit;
class LinkLabelWidget;

// The main window as designed: 517 x 343 outside, centred, its controls at their places, each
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
    AnnotationEdit* annotationBox;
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

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void nameForAssistiveTools();

    bool painted_ = false;
};

}  // namespace kavrun
