#pragma once

#include "model/native_page.h"
#include "ui/bottom_sheet.h"

#include <functional>
#include <string>

class QLineEdit;
class QVBoxLayout;

namespace brovana {

class NativeWorkspace;

// The narrow layout's "More" sheet: a page search, the workspace controls (outlet and sign
// out) and the pages by group in sections of which one is open at a time.
class MoreSheet final : public ui::BottomSheet {
    Q_OBJECT
public:
    MoreSheet(QWidget* over, NativeWorkspace& workspace, std::function<void()> signOut);

signals:
    void pageChosen(const brovana::NativePage& page);

private:
    void render();

    NativeWorkspace& m_workspace;
    std::function<void()> m_signOut;
    QLineEdit* m_search;
    QVBoxLayout* m_sections;
    std::string m_openGroup;
};

} // namespace brovana
