#pragma once

class QWidget;

namespace brovana {

class NativeWorkspace;
struct NativePage;

// The view of a page whose kind has a screen of its own (settings, report pages, analytics
// overviews), or null for the kinds the workspace view shows itself. Views follow the window's
// width and the workspace's changes themselves.
QWidget* routedPageView(const NativePage& page, NativeWorkspace& workspace);

} // namespace brovana
