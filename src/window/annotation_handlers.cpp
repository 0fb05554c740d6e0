/*
 * Keeps the annotation box sized to the window's outer size and the title showing the annotation's
 * byte length; an 800×600 window gives a 776×485 box.
 */
#include "window/annotation_handlers.h"

#include "product/product_texts.h"

namespace kavrun {

void FitAnnotationBox(const WindowView& window, ResizableControl& annotationBox) {
    const OuterSize size = window.outerSize();
    annotationBox.resize(size.width - 24, size.height - 115);
}

void ShowAnnotationLength(const TextBox& annotationBox, WindowView& window) {
    window.setTitle(AnnotationLengthTitle(text::length(annotationBox.text())));
}

}  // namespace kavrun
