#pragma once

#include "core/json.h"
#include "pos/native_register.h"
#include "pos/register_prompts.h"

#include <QObject>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace brovana::test {

// Dialog answers given in advance: each form takes the next answer (none dismisses it) and each
// confirmation the next yes or no; what was asked is kept.
class ScriptedPrompts final : public RegisterPrompts {
public:
    std::deque<std::optional<Json>> formAnswers;
    std::deque<bool> confirmAnswers;
    std::vector<RecordFormRequest> forms;
    std::vector<QString> confirmations;
    std::vector<QString> notices;

    QCoro::Task<std::optional<Json>> editRecord(RecordFormRequest form) override;
    QCoro::Task<bool> confirm(QString title, QString text, QString no, QString yes) override;
    void notify(const QString& text) override { notices.push_back(text); }
};

// A signal to wait for: operations that must stay unfinished until the test lets them go.
class Gate final : public QObject {
    Q_OBJECT
public:
    void open() { emit opened(); }
signals:
    void opened();
};

// A register over a small catalogue whose operations are recorded: quotes answer `quoteAnswer`
// (or throw `failure`), placing answers {"orderId": orderId}; with `hold` set both wait for it.
struct RegisterFixture {
    explicit RegisterFixture(Json catalog = sampleCatalog(), bool guestMode = false,
                             Json initialDetails = Json::object());

    // Masala chai (plain), Paneer tikka (variants and add-ons), Catch (variable pricing only),
    // Old soup (unavailable, category Soups) and the combo Thali (groups main and bread).
    static Json sampleCatalog();
    // Position of the dish with this id in the merged menu.
    int position(const std::string& id) const;

    ScriptedPrompts prompts;
    Json quoteAnswer = {{"subtotal", 120}, {"taxAmount", 6}, {"total", 126}};
    std::optional<std::string> failure;
    std::string orderId = "ord-1001";
    Gate* hold = nullptr;
    std::vector<Json> quotedDrafts;
    struct Placed {
        Json draft;
        double expectedTotal;
        Json payments;
    };
    std::vector<Placed> placed;
    // The orders whose "Split bill" was asked for.
    std::vector<std::string> splits;
    std::unique_ptr<NativeRegister> pos;
};

} // namespace brovana::test
