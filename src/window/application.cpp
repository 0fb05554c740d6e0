/*
 * Builds the running program. The constructor binds every context to members of this object,
 * bindControls connects the widgets to those contexts, and Start loads the database through
 * InitialiseMainWindow before showing the window. Contexts hold references to members, so each
 * field is declared after what it uses. The tray icon and the record numbers wait for the first
 * paint, and finish runs the window's cleanup once, whether the window closes or the object is
 * destroyed.
 */
#include "window/application.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

#include "platform/gbk.h"
#include "platform/literal.h"
#include "platform/qt/link_label_widget.h"
#include "product/product_texts.h"
#include "web/http_page_fetcher.h"
#include "window/annotation_handlers.h"
#include "window/app_globals.h"
#include "window/app_icon.h"
#include "window/file_drop_filter.h"
#include "window/main_window_start.h"
#include "window/tray_events.h"
#include "window/window_close.h"
#include "window/window_program.h"

namespace kavrun {

namespace {
constexpr long long kAnnotationTypingLimit = 512;
constexpr long long kTrayTipLimit = 62;
}  // namespace

// Members are initialised in declaration order, not in the order written here; moving a field
// above one it refers to would bind it to a member not yet built, for example messages_ to
// realMessages_. The encyclopedia's fetch uses the default FetchArguments, so an 18 s time-out,
// and an empty encyclopediaHost option falls back to the built-in host.
Application::Application(ApplicationOptions options, AppGlobals& records)
    : options_(std::move(options)),
      windowView_(&window_),
      extensionBox_(window_.extensionBox),
      annotationBox_(window_.annotationBox, kAnnotationTypingLimit),
      messages_(options_.messages != nullptr ? options_.messages : &realMessages_),
      cache_(records.encyclopediaCache),
      lookup_{database_, extensionBox_, annotationBox_, registry_},
      editing_{database_,  extensionBox_, annotationBox_, windowView_,
               *messages_, clock_,        eventPump_},
      exporting_{database_, *messages_, clipboard_},
      dialogServices_{*messages_, fileDialogs_, clock_, eventPump_},
      textPrompt_(records.inputRequest, dialogServices_),
      importSettings_(window_),
      importing_{database_, importSettings_, textPrompt_, *messages_},
      http_(eventPump_),
      encyclopedia_{extensionBox_,
                    annotationBox_,
                    *window_.encyclopediaLink,
                    *messages_,
                    cache_,
                    [this](const Text& url) { return FetchPageResult(http_, eventPump_, url); },
                    options_.launcher != nullptr ? *options_.launcher : realLauncher_,
                    busyCursor_,
                    options_.encyclopediaHost.empty() ? DefaultEncyclopediaHost()
                                                      : options_.encyclopediaHost},
      fileOpener_(extensionBox_, windowView_, *messages_) {
    // The program's icon, which the window has from the application when the
    // program set it (a window's own icon is sent to the X server once more).
    if (QApplication::windowIcon().isNull()) {
        window_.setWindowIcon(AppIcon());
    }
    bindControls();
    // Drops and Ctrl+O both go through OpenFile, so a file waits in fileOpener_ until Start calls
    // startServing.
    new FileDropFilter(window_, [this](const QString& path) { OpenFile(path); });
    BindOpenFileShortcut(window_,
                         options_.chooseFileToIdentify ? options_.chooseFileToIdentify
                                                       : std::function<QString()>([this] {
                                                             return ChooseFileToIdentify(&window_);
                                                         }),
                         [this](const QString& path) { OpenFile(path); });
}

Application::~Application() {
    // finish guards itself, so after onClosing has run this does nothing.
    finish();
}

void Application::bindControls() {
    annotationBox_.setChangeHandler([this] { ShowAnnotationLength(annotationBox_, windowView_); });
    extensionBox_.setChangeHandler([this] {
        // The help text is no extension: the link keeps its article.
        if (ExtensionLookup(lookup_) != LookupOutcome::HelpText) {
            ForgetArticleOfOtherExtension(encyclopedia_);
        }
    });
    window_.encyclopediaLink->setPressHandler([this] { OpenEncyclopediaLink(encyclopedia_); });
    onClick(window_.encyclopediaButton, [this] { AskEncyclopedia(encyclopedia_); });
    onClick(window_.addButton, [this] { AddRecord(editing_); });
    onClick(window_.modifyButton, [this] { ModifyRecord(editing_); });
    onClick(window_.deleteButton, [this] { DeleteRecord(editing_); });
    onClick(window_.clearButton, [this] { ClearDatabase(editing_); });
    onClick(window_.countButton, [this] { ShowRecordCount(editing_); });
    onClick(window_.exportButton, [this] { ExportRecords(exporting_); });
    onClick(window_.importButton, [this] { ImportRecords(importing_); });
    window_.onImportRightReleased = [this] { ToggleImportSettings(importSettings_); };
    onClick(window_.closeSettingsButton, [this] { CloseImportSettings(importSettings_); });
    window_.onResized = [this] { FitAnnotationBox(windowView_, annotationBox_); };
    window_.onClosing = [this] { finish(); };
    // Ctrl+F: the search of the records, kept current through every change.
    database_.setChangeHandler([this] { search_.RecordsChanged(); });
    QObject::connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), &window_),
                     &QShortcut::activated, &window_, [this] { openSearch(); });
    // The tray icon is put and the record numbers are read once the window is
    // on screen, so the start does not wait for them and the first keystroke
    // finds the numbers ready.
    window_.onFirstPainted = [this] {
        // A window closed before its first paint has already run finish, so no tray icon is made
        // after finish reset it.
        if (trayWanted_ && !finished_) {
            putTrayIcon();
        }
        database_.PrepareRecordNumbers();
    };
}

void Application::openSearch() {
    // Made at the first Ctrl+F, so the start does not wait for a window that
    // may never be opened.
    if (!searchWindow_) {
        // Built at the first Ctrl+F and kept for later openings; search_ already follows every
        // database change, so the window needs no rebuilding.
        searchWindow_ = std::make_unique<SearchWindow>(search_, &window_);
        searchWindow_->onChosen = [this](const Text& extension) {
            extensionBox_.setText(extension);
        };
    }
    searchWindow_->open();
}

void Application::onClick(QPushButton* button, std::function<void()> handler) {
    // With window_ as the context object, the connection ends when the window is destroyed.
    QObject::connect(button, &QPushButton::clicked, &window_, std::move(handler));
}

bool Application::Start() {
    // The callback only records the wish; putTrayIcon runs at the first paint.
    StartupContext context{database_, options_.databasePath,         *messages_, annotationBox_,
                           clock_,    [this] { trayWanted_ = true; }};
    // On false the window is never shown and the caller ends the program.
    if (!InitialiseMainWindow(context)) {
        return false;
    }
    // Sized before show so the first frame already fits; later sizes come from onResized.
    FitAnnotationBox(windowView_, annotationBox_);
    window_.show();
    window_.extensionBox->setFocus();
    // Files that came during the start's own boxes waited until now.
    fileOpener_.startServing();
    return true;
}

void Application::ShowAndRaise() {
    // Clears only the minimized bit, so a maximized window comes back maximized.
    window_.setWindowState(window_.windowState() & ~Qt::WindowMinimized);
    window_.show();
    window_.raise();
    window_.activateWindow();
}

void Application::OpenFile(const QString& path) {
    fileOpener_.openLater(path);
}

void Application::putTrayIcon() {
    if (!options_.useTray || !QSystemTrayIcon::isSystemTrayAvailable()) {
        return;  // without a tray, closing the window ends the program
    }
    tray_ = std::make_unique<QSystemTrayIcon>(window_.windowIcon());
    // TrayTip is cut to its first 62 units as text::left counts them, then converted from GBK.
    tray_->setToolTip(gbk::toUnicode(text::left(TrayTip(), kTrayTipLimit)));
    QObject::connect(tray_.get(), &QSystemTrayIcon::activated, &window_,
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         // A single click, a double click and a context click map to
                         // HandleTrayEvent's codes; any other reason becomes 0.
                         const int code = reason == QSystemTrayIcon::Trigger       ? TrayLeftClick
                                          : reason == QSystemTrayIcon::DoubleClick ? TrayDoubleClick
                                          : reason == QSystemTrayIcon::Context     ? TrayEnd
                                                                                   : 0;
                         HandleTrayEvent(code, windowView_, [] { EndProgram(0); });
                     });
    tray_->show();
}

void Application::finish() {
    // Guards the second call, from onClosing and then the destructor.
    if (finished_) {
        return;
    }
    finished_ = true;
    FinishMainWindow(database_);
    windowView_.markGone();
    // Resetting the pointer removes the tray icon as part of the window's cleanup.
    tray_.reset();
}

}  // namespace kavrun
