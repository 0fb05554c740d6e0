/*
 * Small handlers for the main window, each working only through the seams it is given.
 */
#include "window/shell_handlers.h"

#include "product/product_texts.h"

namespace kavrun {

void FitAnnotationBox(const WindowView& window, ResizableControl& annotationBox) {
    const OuterSize size = window.outerSize();
    // Example: an outer size of 400 by 300 gives a box of 376 by 185.
    annotationBox.resize(size.width - 24, size.height - 115);
}

void ShowAnnotationLength(const TextBox& annotationBox, WindowView& window) {
    window.setTitle(AnnotationLengthTitle(text::length(annotationBox.text())));
}

void HandleTrayEvent(int code, WindowView& window, const std::function<void()>& endProgram) {
    switch (code) {
        case TrayLeftClick:
            window.setVisible(!window.isVisible());
            break;
        case TrayEnd:
            endProgram();
            break;
        default:
            break;
    }
}

void FinishMainWindow(ExtensionDatabase& database) {
    database.PurgeDeleted();
    database.Close();
}

}  // namespace kavrun
