#pragma once

// The one function the host program finds in libapp. It returns the application's root view
// (owned by the caller) or nullptr when it cannot be created. `arguments` are the command-line
// arguments in UTF-8 without the program path; `secureStorage` is the platform's secure storage,
// owned by the host and alive for as long as the root view.

class QWidget;

namespace brovana {
class SecureStorage;
}

struct BrovanaEntryArguments {
    int argumentCount;
    const char* const* arguments;
    brovana::SecureStorage* secureStorage;
};

using BrovanaCreateRootView = QWidget* (*)(const BrovanaEntryArguments*);

inline constexpr const char* brovanaEntrySymbol = "brovana_create_root_view";
