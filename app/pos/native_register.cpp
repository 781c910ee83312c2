/*
 * Keeps the order being built at a register and takes it from menu to placed order, leaving server
 * work to the host's hooks and dialogs to the prompts. Dishes become lines through add(), review()
 * prices the draft into m_quote, and place() sends it after confirmation. Changing lines or
 * details discards the quote, so an edited order must be reviewed again before it can be placed.
 * m_busy blocks edits while a quote or order request is running, and because dialogs and requests
 * suspend the methods, state is checked again after each wait.
 */
#include "pos/native_register.h"

#include "core/api_exception.h"
#include "core/records.h"
#include "pos/register_forms.h"
#include "pos/register_prompts.h"

#include <QPointer>
#include <chrono>

namespace brovana {

namespace {

// The member of an object, or null, without copying it.
const Json& member(const Json& object, const char* key) {
    // Static because the result is a reference: a local null would be gone when the caller reads
    // it. For the same reason the object passed in must outlive the result.
    static const Json none;
    if (!object.is_object())
        return none;
    const auto found = object.find(key);
    return found == object.end() ? none : *found;
}

// An empty m_error stands for no failure, so an exception without text gets a general message.
std::string failureText(const std::exception& failure) {
    const std::string text = failure.what();
    return text.empty() ? std::string("Something went wrong. Try again.") : text;
}

} // namespace

// The details are read from m_host because the host parameter has been moved from by then. Members
// are initialised in declaration order, so m_host has to be declared before m_details.
NativeRegister::NativeRegister(const Json& catalog, RegisterHost host, QObject* parent)
    : QObject(parent)
    , m_host(std::move(host))
    , m_details(record(m_host.initialDetails)) {
    setCatalog(catalog);
}

NativeRegister::~NativeRegister() = default;

void NativeRegister::setCatalog(const Json& catalog) {
    const Json& menu = member(catalog, "menu");
    const Json& combos = member(catalog, "combos");
    m_diningOptions = records(member(catalog, "diningOptions"));
    m_settings = record(member(catalog, "settings"));
    // Options and settings are taken over on each call, but an unchanged menu stops here: no new
    // index, and no menuChanged that would reset the shown rows on a plain reload.
    if (menu == m_menuSource && combos == m_combosSource)
        return;
    // The raw parts are kept beside the merged menu because the next call compares against them.
    // m_index returns positions in m_menu, so the two must be replaced together, and before
    // refilter().
    m_menuSource = menu;
    m_combosSource = combos;
    m_menu = mergedMenu(catalog);
    m_index = MenuIndex(m_menu);
    refilter();
}

void NativeRegister::setSearch(const QString& text) {
    if (text == m_search)
        return;
    m_search = text;
    refilter();
}

void NativeRegister::setCategory(const std::string& category) {
    if (category == m_category)
        return;
    m_category = category;
    refilter();
}

// Menu, search and category changes all end here. The signal follows the assignment so that
// listeners read the new selection.
void NativeRegister::refilter() {
    m_shown = m_index.filter(m_search, m_category);
    emit menuChanged();
}

std::string NativeRegister::nameOf(const std::string& id) const {
    const int position = m_index.firstWithId(id);
    return position < 0 ? std::string()
                        : label(atPath(m_menu[static_cast<std::size_t>(position)], "name"));
}

// The position counts in the whole merged menu, not in the filtered rows. Adding the same dish
// twice makes two lines, each with its own id, rather than raising a quantity.
QCoro::Task<void> NativeRegister::add(int menuPosition) {
    if (m_busy || menuPosition < 0 || menuPosition >= static_cast<int>(m_menu.size()))
        co_return;
    QPointer<NativeRegister> self(this);
    // A copy, since setCatalog() can replace m_menu while the item sheet is open.
    const Json entry = m_menu[static_cast<std::size_t>(menuPosition)];
    Json line = startLine(entry, {});
    if (needsItemSheet(entry)) {
        if (!m_prompts)
            co_return;
        RecordFormRequest sheet{.title = QString::fromStdString(label(atPath(entry, "name"))),
                                .fields = itemSheetFields(entry, m_menu, m_index, m_host.money),
                                .initial = {{"qty", 1}},
                                .sources = formSources(),
                                .submitLabel = QStringLiteral("Add to order")};
        const std::optional<Json> values = co_await m_prompts->editRecord(std::move(sheet));
        // m_busy is tested again because a quote or order request may have started while the sheet
        // was open, and its draft must not change under it.
        if (!self || !values || m_busy)
            co_return;
        line = completeLine(std::move(line), entry, *values);
    }
    line["lineId"] = nextLineId();
    m_lines.push_back(std::move(line));
    // A new line begins the next order, so printing and splitting the previous one are no longer
    // offered.
    m_lastPlaced.reset();
    m_error.clear();
    discardQuote();
    emit orderChanged();
}

void NativeRegister::increase(const std::string& lineId) {
    if (m_busy)
        return;
    for (Json& line : m_lines)
        if (label(atPath(line, "lineId")) == lineId) {
            line["qty"] = quantityValue(number(atPath(line, "qty")) + 1);
            discardQuote();
            emit orderChanged();
            return;
        }
}

void NativeRegister::reduce(const std::string& lineId) {
    if (m_busy)
        return;
    for (auto line = m_lines.begin(); line != m_lines.end(); ++line)
        if (label(atPath(*line, "lineId")) == lineId) {
            // Quantities may be fractional: 2.5 becomes 1.5, while 1 gives 0 and 0.5 gives -0.5,
            // and both of those remove the line. Erasing invalidates the iterator, so the loop has
            // to be left right after it.
            const double quantity = number(atPath(*line, "qty")) - 1;
            if (quantity <= 0)
                m_lines.erase(line);
            else
                (*line)["qty"] = quantityValue(quantity);
            discardQuote();
            emit orderChanged();
            return;
        }
}

// True only when new details were stored; a dismissed form, or a request begun meanwhile, leaves
// the old ones and the quote untouched.
QCoro::Task<bool> NativeRegister::customerDetails() {
    if (m_busy || !m_prompts)
        co_return false;
    QPointer<NativeRegister> self(this);
    RecordFormRequest form{.title = QStringLiteral("Order details"),
                           .fields =
                               orderDetailsFields(m_diningOptions, m_settings, m_host.guestMode),
                           .initial = orderDetailsInitial(m_diningOptions, m_details),
                           .sources = formSources(),
                           .submitLabel = QStringLiteral("Use details")};
    const std::optional<Json> values = co_await m_prompts->editRecord(std::move(form));
    if (!self || !values || m_busy)
        co_return false;
    m_details = record(*values);
    discardQuote();
    emit orderChanged();
    co_return true;
}

QCoro::Task<void> NativeRegister::review() {
    if (m_busy || m_lines.empty())
        co_return;
    QPointer<NativeRegister> self(this);
    if (label(atPath(m_details, "type")).empty()) {
        co_await customerDetails();
        // The type is read again instead of trusting the form's result, because a dismissed form
        // leaves it empty.
        if (!self || m_busy || label(atPath(m_details, "type")).empty())
            co_return;
    }
    // Set only after the details form, since customerDetails() refuses to open while m_busy is
    // set. From here until the answer, the lines and details can't be edited, so the quote belongs
    // to the draft that was sent.
    m_busy = true;
    m_error.clear();
    emit orderChanged();
    try {
        Json quote = co_await m_host.onQuote(draft());
        if (!self)
            co_return;
        m_quote = record(quote);
    } catch (const std::exception& failure) {
        if (!self)
            co_return;
        m_error = failureText(failure);
    }
    m_busy = false;
    emit orderChanged();
}

QCoro::Task<void> NativeRegister::printBill() {
    if (!m_lastPlaced || !m_host.onPrintBill)
        co_return;
    QCoro::Task<void> printing = m_host.onPrintBill(*m_lastPlaced);
    co_await std::move(printing);
}

// Needs a quote from review(). The register is not busy during the collection and confirmation
// dialogs, so edits remain possible until the order is sent.
QCoro::Task<void> NativeRegister::place(bool paid) {
    if (m_busy || !m_quote || !m_prompts)
        co_return;
    QPointer<NativeRegister> self(this);
    // This copy is what the guest's confirmation refers to. An edit during the dialogs empties
    // m_quote, which then differs from the copy, and the order is not sent.
    const Json quote = *m_quote;
    const Json total = atPath(quote, "total");
    Json payments = Json::array();
    if (paid) {
        RecordFormRequest collect{.title = QString::fromStdString("Collect " + m_host.money(total)),
                                  .fields = paymentFields(),
                                  .sources = formSources(),
                                  .submitLabel = QStringLiteral("Confirm collection")};
        const std::optional<Json> values = co_await m_prompts->editRecord(std::move(collect));
        if (!self || !values)
            co_return;
        Json payment = record(*values);
        // The amount is always the quoted total, replacing any amount the form may have returned.
        payment["amount"] = total;
        payments.push_back(std::move(payment));
    }
    // The count is of lines, not pieces: two coffees on one line and a cake on another give "2
    // order lines". The last two texts go into one arg() call, so a percent sign in the first is
    // not taken for a placeholder.
    const QString text =
        QStringLiteral("%1 order lines · %2\n%3")
            .arg(m_lines.size())
            .arg(QString::fromStdString(m_host.money(total)),
                 paid ? QStringLiteral("Record the selected payment and send to kitchen.")
                      : QStringLiteral("Place the order with payment due."));
    const bool confirmed =
        co_await m_prompts->confirm(QStringLiteral("Confirm order"), text, QStringLiteral("Back"),
                                    QStringLiteral("Place order"));
    // The order placed is the one confirmed: nothing may have changed it meanwhile.
    if (!self || !confirmed || m_busy || m_quote != quote)
        co_return;
    m_busy = true;
    m_error.clear();
    emit orderChanged();
    try {
        // The draft is built afresh, yet matches the priced one, because edits would have
        // discarded the quote. The total goes along as the amount that was confirmed.
        const Json result = co_await m_host.onPlace(draft(), number(total), std::move(payments));
        if (!self)
            co_return;
        const std::string orderId = label(atPath(result, "orderId"));
        // Cleared only once the host has accepted the order; if onPlace fails, lines, details and
        // quote remain for another try.
        m_lines = Json::array();
        m_quote.reset();
        m_details = Json::object();
        m_lastPlaced = orderId;
        // Remembered because only an order placed with payment due can be split.
        m_lastPlacedDue = !paid;
        if (m_prompts)
            m_prompts->notify(
                QStringLiteral("Order %1 placed.").arg(QString::fromStdString(orderId)));
    } catch (const std::exception& failure) {
        if (!self)
            co_return;
        m_error = failureText(failure);
    }
    m_busy = false;
    emit orderChanged();
}

bool NativeRegister::canSplitLastPlaced() const {
    return m_lastPlaced && m_lastPlacedDue && m_host.onSplit && !m_busy;
}

void NativeRegister::splitLastPlaced() {
    if (canSplitLastPlaced())
        m_host.onSplit(*m_lastPlaced);
}

void NativeRegister::switchPane(Pane pane) {
    if (m_busy || pane == m_pane)
        return;
    m_pane = pane;
    emit orderChanged();
}

// Both pricing and placing use this, so they send the same form of the order.
Json NativeRegister::draft() const {
    return orderDraft(m_details, m_lines);
}

bool NativeRegister::quoteIsEstimate() const {
    return m_quote && atPath(*m_quote, "estimate") == Json(true);
}

double NativeRegister::totalQuantity() const {
    double total = 0;
    for (const Json& line : m_lines)
        total += number(atPath(line, "qty"));
    return total;
}

// The product id is looked up first and the combo id only when it is null. The pointer leads into
// m_menu and is valid only until setCatalog() installs a different menu.
const Json* NativeRegister::entryOf(const Json& line) const {
    const Json product = atPath(line, "productId");
    const int position =
        m_index.firstWithId(label(product.is_null() ? atPath(line, "comboId") : product));
    return position < 0 ? nullptr : &m_menu[static_cast<std::size_t>(position)];
}

std::string NativeRegister::lineTitle(const Json& line) const {
    const Json* entry = entryOf(line);
    // Lines outlive menu changes, so a dish may have left the menu since it was added; its line
    // then reads "Item".
    return entry ? label(atPath(*entry, "name")) : std::string("Item");
}

std::string NativeRegister::lineSubtitle(const Json& line) const {
    const Json* entry = entryOf(line);
    return entry ? lineChoices(line, *entry, [this](const std::string& id) { return nameOf(id); })
                 : std::string();
}

std::string NativeRegister::orderSummary() const {
    std::string type = label(atPath(m_details, "type"));
    std::string guest = label(atPath(m_details, "customerName"));
    // With no details entered this gives "Choose order type · Walk-in guest".
    return (type.empty() ? "Choose order type" : type) + " · " +
           (guest.empty() ? "Walk-in guest" : guest);
}

std::string NativeRegister::nextLineId() {
    const long long now = std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    // Two taps within one microsecond still get lines of their own.
    m_lastLineId = std::max(now, m_lastLineId + 1);
    return std::to_string(m_lastLineId);
}

Json NativeRegister::formSources() const {
    return m_host.sources ? m_host.sources() : Json::object();
}

// Emits nothing itself; callers follow it with orderChanged once their edit is complete.
void NativeRegister::discardQuote() {
    m_quote.reset();
}

} // namespace brovana
