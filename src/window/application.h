#pragma once

#include <QSystemTrayIcon>

#include <filesystem>
#include <memory>

#include "editing/record_commands.h"
#include "exchange/import_records.h"
#include "inputdlg/qt_file_dialogs.h"
#include "lookup/extension_lookup.h"
#include "platform/http_client.h"
#include "platform/mime_registry.h"
#include "platform/process_launcher.h"
#include "platform/qt/annotation_box.h"
#include "platform/qt/line_edit_box.h"
#include "platform/qt/message_box_dialogs.h"
#include "platform/qt/qt_busy_cursor.h"
#include "platform/qt/qt_clipboard.h"
#include "platform/qt/widget_window_view.h"
#include "platform/system_clock.h"
#include "search/record_search.h"
#include "store/extension_database.h"
#include "store/observed_database.h"
#include "web/encyclopedia.h"
#include "window/app_globals.h"
#include "window/dialog_text_prompt.h"
#include "window/export_handler.h"
#include "window/file_opening.h"
#include "window/import_handler.h"
#include "window/import_settings_panel.h"
#include "window/main_window.h"
#include "window/search_window.h"

namespace kavrun {

struct ApplicationOptions {
    std::filesystem::path databasePath;
    // Message boxes to use instead of the real ones (tests answer them).
    MessageBoxes* messages = nullptr;
    bool useTray = true;
    // The encyclopedia's host; the built-in one when empty.
    Text encyclopediaHost;
    // A launcher to use instead of the real one (tests record its calls).
    ProcessLauncher* launcher = nullptr;
    // Chooses the file that Ctrl+O identifies, instead of the file dialog.
    std::function<QString()> chooseFileToIdentify;
};

// The running program: the main window, its seams, the database, the tray,
// and the binding of every control to its handler. Needs a QApplication.
class Application {
  public:
    // `records` are the application-wide records (the encyclopedia's cache,
    // the text input dialog's request); they outlive the window.
    Application(ApplicationOptions options, AppGlobals& records);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Loads the main window: its created handler, then its size handler, then
    // it is shown. False when start-up failed and the program must end.
    bool Start();
    // Shows the main window and brings it to the front, also from the tray.
    void ShowAndRaise();
    // Identifies a file and looks up its extension once the program is at
    // rest; a newer file takes the place of one still waiting (FileOpener).
    void OpenFile(const QString& path);

    MainWindow& window() { return window_; }
    ExtensionDatabase& database() { return database_; }
    WidgetWindowView& windowView() { return windowView_; }
    LineEditBox& extensionBox() { return extensionBox_; }
    AnnotationBox& annotationBox() { return annotationBox_; }

  private:
    void bindControls();
    void onClick(QPushButton* button, std::function<void()> handler);
    void openSearch();
    void putTrayIcon();
    void finish();

    ApplicationOptions options_;
    MainWindow window_;
    ObservedDatabase database_;
    WidgetWindowView windowView_;
    LineEditBox extensionBox_;
    AnnotationBox annotationBox_;
    QtMessageBoxes realMessages_;
    MessageBoxes* messages_;
    SystemClock clock_;
    QtEventPump eventPump_;
    MimeFileTypeRegistry registry_;
    EncyclopediaCache& cache_;
    LookupContext lookup_;
    EditingContext editing_;
    QtClipboard clipboard_;
    ExportContext exporting_;
    QtFileDialogs fileDialogs_;
    InputDialogServices dialogServices_;
    DialogTextPrompt textPrompt_;
    ImportSettingsPanel importSettings_;
    ImportContext importing_;
    CurlHttpClient http_;
    QtProcessLauncher realLauncher_;
    QtBusyCursor busyCursor_;
    EncyclopediaContext encyclopedia_;
    FileOpener fileOpener_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    // Start asked for the tray icon; it is put after the window's first paint.
    bool trayWanted_ = false;
    RecordSearch search_{database_};
    std::unique_ptr<SearchWindow> searchWindow_;
    bool finished_ = false;
};

}  // namespace kavrun
