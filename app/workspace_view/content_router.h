#pragma once

class QWidget;

namespace brovana {

class NativeWorkspace;
struct NativePage;

// The view of a page whose kind has a screen of its own (settings, report pages, analytics
// overviews),
// or null for the kinds the workspace view shows itself. `wide` is true on a window wider than
// 840 pixels; the workspace view builds the page's view again when that changes.
QWidget* routedPageView(const NativePage& page, NativeWorkspace& workspace, bool wide);

} // namespace brovana
