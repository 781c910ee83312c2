#pragma once

class QWidget;

namespace brovana {

class NativeWorkspace;
struct NativePage;

// The view of a page whose kind has a screen of its own (app/pages), made for the workspace; null
// for pages shown as records or details. Views follow the workspace's changes themselves.
QWidget* routedPageView(const NativePage& page, NativeWorkspace& workspace);
// Whether routedPageView makes a view for the page.
bool isRoutedPage(const NativePage& page);

} // namespace brovana
