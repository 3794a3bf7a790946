/*
 * Turns the expressions of a call into a batch of items, asks the debug session for their values
 * and completes the call once the batch is settled. McpGetVariableTool queues the batch, AskNext
 * hands out the next unsent item, McpMatchReply stores a reply under its request id, and
 * McpVariablesTick deals with silence and deadlines. Batches leave the list through FinishBatch,
 * which completes the call, except at shutdown. The list and inFlight are shared by these
 * functions without a lock, so they have to run on one thread.
 */
#include "ai/uMcpDebugVariables.h"

#include "ai/uMcpDebug.h"

#include "shell/uDebugSessionService.h"
#include "shell/uIdeSubsystem.h"
#include "shell/JsonReader.h"

#include <list>
#include <vector>

namespace {

struct TVarItem {
    std::int32_t RequestId = 0;
    // Result is the whole line shown for the item, expression included, not the bare value.
    QString Expression, Result;
    // Answered means settled, by a value or by a failure; Failed only tells the two apart. Sent
    // stays true through the one retry, because the tick repeats the request itself and AskNext
    // must not pick the item again.
    bool Failed = false, Answered = false, IndexHint = false, Sent = false, Retried = false;
};

struct TVarBatch {
    McpCallPtr Call;
    std::vector<TVarItem> Items;
    // On the clock of McpDebugNow, in milliseconds.
    std::int64_t Deadline = 0;
};

// A list, so that an iterator to one batch stays valid while others are added or erased.
std::list<TVarBatch> batches;
// Raised before each use, so the first id is 1000001 and 0 stays free to mean that nothing is in
// flight.
std::int32_t requestCounter = 1000000;
std::int32_t inFlight = 0;
std::int64_t sentAt = 0;

constexpr int kMaxExpressions = 12;
constexpr std::int64_t kSilenceMs = 1500;
const char* const kNoAnswer = "the KIVO VM did not answer (the program has to be paused to read a value)";

bool NameStart(QChar c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool NamePart(QChar c) { return NameStart(c) || (c >= '0' && c <= '9'); }

// Moves i past the name it returns. When no name starts at i the result is empty and i stays where
// it was, which the callers take as a syntax error.
QString ReadName(const QString& s, qsizetype& i) {
    const qsizetype start = i;
    if (i < s.size() && NameStart(s[i])) {
        ++i;
        while (i < s.size() && NamePart(s[i])) ++i;
    }
    return s.mid(start, i - start);
}

// Parses the expression again, since the item keeps only its text. A retry goes out under the same
// id, so a late reply to the first request still settles the item. False means that nothing was
// sent, and inFlight and sentAt are left as they were.
bool Send(TVarItem& item, std::int64_t now) {
    QString error;
    bool hint = false;
    const std::optional<McpJson> path = McpParseVariablePath(item.Expression, error, hint);
    if (!path) return false;
    if (!Service<IDebugSessionService>().DebugEvaluate(item.Expression, QByteArray::fromStdString(path->dump()),
                                                      item.RequestId))
        return false;
    inFlight = item.RequestId;
    sentAt = now;
    return true;
}

// Settles whatever is still open with the given text and keeps the results already there. The
// iterator, and any pointer to an item of the batch, is dead afterwards.
void FinishBatch(std::list<TVarBatch>::iterator batch, const QString& text) {
    // The batch leaves the list before the call completes, so nothing that runs during Complete
    // can find it there.
    TVarBatch done = std::move(*batch);
    batches.erase(batch);
    QStringList lines;
    bool allFailed = true;
    for (TVarItem& item : done.Items) {
        // Without this a batch that ends while its request is out would keep AskNext blocked.
        if (item.RequestId == inFlight) inFlight = 0;
        if (!item.Answered) {
            item.Result = item.Expression + ": " + text;
            item.Failed = true;
        }
        // The result counts as an error only if no item has a value: two failures and one value
        // still make a normal answer.
        allFailed = allFailed && item.Failed;
        lines << item.Result;
    }
    if (done.Call) done.Call->Complete(McpTextResult(lines.join('\n'), allFailed));
}

bool AllAnswered(const TVarBatch& batch) {
    for (const TVarItem& item : batch.Items)
        if (!item.Answered) return false;
    return true;
}

// Does nothing while a request is out. Otherwise it sends the first waiting item in queue order
// and settles on the spot each one that cannot be sent, so one refusal does not hold up the rest.
void AskNext(std::int64_t now) {
    if (inFlight != 0) return;
    for (auto batch = batches.begin(); batch != batches.end();) {
        bool finished = false;
        for (TVarItem& item : batch->Items) {
            if (item.Answered || item.Sent) continue;
            if (Send(item, now)) {
                item.Sent = true;
                return;
            }
            item.Result = item.Expression + ": KIVO IDE could not ask the VM for it";
            item.Failed = item.Answered = true;
            if (AllAnswered(*batch)) {
                FinishBatch(batch, {});
                finished = true;
                // The batch is gone, and the loop variable refers into it: leave before touching
                // either.
                break;
            }
        }
        // After an erase the walk starts over from the front; items already sent or settled are
        // skipped, so it still comes to an end.
        batch = finished ? batches.begin() : std::next(batch);
    }
}

// The unanswered item with the id, or none.
bool FindItem(std::int32_t id, std::list<TVarBatch>::iterator& batch, TVarItem*& found) {
    for (batch = batches.begin(); batch != batches.end(); ++batch)
        for (TVarItem& item : batch->Items)
            if (!item.Answered && item.RequestId == id) {
                found = &item;
                return true;
            }
    return false;
}

// A value that is there but is not a string, such as a number, gives the default too.
QString JsonText(const McpJson& object, const char* key, const char* def) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString(def);
}

}  // namespace

// Splits at commas outside quotes and brackets and drops spaces outside quotes. For example, m["a,
// b"], list[ 0 ] gives m["a, b"] and list[0]. Empty parts are left out, so a trailing comma does
// no harm.
QStringList McpSplitExpressions(const QString& text) {
    QStringList list;
    QString current;
    QChar quote;
    int depth = 0;
    auto end = [&] {
        const QString e = current.trimmed();
        if (!e.isEmpty()) list << e;
        current.clear();
    };
    for (const QChar c : text) {
        if (!quote.isNull()) {
            current += c;
            if (c == quote) quote = QChar();
        } else if (c == '"' || c == '\'') {
            quote = c;
            current += c;
        } else if (c == '[') {
            ++depth;
            current += c;
        } else if (c == ']') {
            --depth;
            // A stray "]" takes the depth below zero, which is why the comma test is "depth <= 0"
            // and not "== 0".
            current += c;
        } else if (c == ',' && depth <= 0) {
            end();
        } else if (c != ' ') {
            current += c;
        }
    }
    end();
    return list;
}

// Builds one step for each part: enemies[0].lives becomes
// [{"id":"enemies"},{"index":0},{"member":"lives"}]. The error is a clause without a full stop,
// because the tool puts it inside a longer sentence.
std::optional<McpJson> McpParseVariablePath(const QString& s, QString& error, bool& indexHint) {
    indexHint = false;
    McpJson path = McpJson::array();
    qsizetype i = 0;
    const QString first = ReadName(s, i);
    if (first.isEmpty()) {
        error = "it has to start with the name of a variable";
        return std::nullopt;
    }
    path.push_back({{"id", first.toStdString()}});
    while (i < s.size()) {
        const QChar c = s[i++];
        if (c == '.') {
            const QString member = ReadName(s, i);
            if (member.isEmpty()) {
                error = "a name is missing after \".\"";
                return std::nullopt;
            }
            path.push_back({{"member", member.toStdString()}});
        } else if (c == '[') {
            const QString inside = "inside [ ] there has to be a number, a text in quotes or a name";
            if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
                const QChar quote = s[i++];
                // The text ends at the next quote of the same kind; there are no escapes, but the
                // other kind of quote may stand inside.
                const qsizetype close = s.indexOf(quote, i);
                if (close < 0) {
                    error = "a \"]\" is missing";
                    return std::nullopt;
                }
                path.push_back({{"index", s.mid(i, close - i).toStdString()}});
                i = close + 1;
            } else if (i < s.size() && s[i] >= '0' && s[i] <= '9') {
                const qsizetype start = i;
                while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
                bool ok = false;
                const qlonglong n = s.mid(start, i - start).toLongLong(&ok);
                // Digits past a 64-bit number name no element.
                if (!ok) {
                    error = inside;
                    return std::nullopt;
                }
                path.push_back({{"index", static_cast<std::int64_t>(n)}});
            } else if (i < s.size() && NameStart(s[i])) {
                // A bare name goes out as a text index, the same as if it were quoted: list[i]
                // asks for the key "i", not for the value of i. The hint lets McpMatchReply
                // explain the error that may follow.
                path.push_back({{"index", ReadName(s, i).toStdString()}});
                indexHint = true;
            } else {
                error = inside;
                return std::nullopt;
            }
            if (i >= s.size() || s[i] != ']') {
                error = "a \"]\" is missing";
                return std::nullopt;
            }
            ++i;
        } else {
            error = QString("unexpected \"") + c + "\"";
            return std::nullopt;
        }
    }
    return path;
}

// Checks every expression before anything is queued, so one bad expression refuses the whole call
// and no request goes out for it.
McpJson McpGetVariableTool(const McpJson& arguments, const McpCallPtr& call) {
    const QStringList expressions = McpSplitExpressions(ArgText(arguments, "expression"));
    if (expressions.isEmpty())
        return McpTextResult("\"expression\" is missing: a variable, such as \"score\", \"player.x\" or "
                             "\"enemies[0].lives\". Several can go in one call, separated by commas.",
                             true);
    if (expressions.size() > kMaxExpressions)
        return McpTextResult(
            QString("Too many variables in one call (%1): %2 at most.").arg(expressions.size()).arg(kMaxExpressions),
            true);
    TVarBatch batch;
    batch.Call = call;
    for (const QString& e : expressions) {
        QString error;
        bool hint = false;
        if (!McpParseVariablePath(e, error, hint))
            return McpTextResult("\"" + e + "\" cannot be read: " + error +
                                     ". Only variables, members (a.b) and elements (a[0], a[\"key\"]) can be read, not "
                                     "calculations.",
                                 true);
        TVarItem item;
        item.RequestId = ++requestCounter;
        item.Expression = e;
        item.IndexHint = hint;
        batch.Items.push_back(item);
    }
    // Counted before this batch joins the list, or its own items would count twice.
    std::int64_t waiting = 0;
    for (const TVarBatch& b : batches)
        for (const TVarItem& item : b.Items) waiting += !item.Answered;
    // An item can take two waits of kSilenceMs, the request and its retry, hence 3000 for each one
    // ahead and each one of its own. With 3 waiting and 2 new: 2000 + 9000 + 6000 = 17000 ms.
    const std::int64_t limit = 2000 + 3000 * waiting + 3000 * static_cast<std::int64_t>(expressions.size());
    const std::int64_t now = McpDebugNow();
    batch.Deadline = now + limit;
    batches.push_back(std::move(batch));
    // Has to come before AskNext, which can complete the call at once when nothing can be sent.
    // The 10000 on top keeps this limit behind the deadline of the batch.
    call->BeginAsync(static_cast<std::int32_t>(limit + 10000));
    McpDebugStartTimer();
    AskNext(now);
    // A null result: the answer comes later, through Complete.
    return nullptr;
}

bool McpVariablesPending() { return !batches.empty(); }

void McpMatchReply(std::int32_t kind, const QByteArray& payload) {
    // Text that is not UTF-8 is mended before it can reach an answer.
    const QByteArray data = QString::fromUtf8(payload).toUtf8();
    const McpJson body = JsonReader::ParseOrDiscarded<McpJson>(data, JsonReader::Message);
    if (body.is_discarded() || !body.is_object()) return;
    auto id = body.find("request_id");
    const std::int64_t wanted = id != body.end() && id->is_number_integer() ? id->get<std::int64_t>() : -1;
    // Checked as 64 bits before the cast, so that a large id cannot wrap round to one of ours.
    if (wanted < 0 || wanted > INT32_MAX) return;
    std::list<TVarBatch>::iterator batch;
    TVarItem* item = nullptr;
    // A reply that comes after its batch was given up finds no item and is dropped; the request
    // now in flight is not disturbed.
    if (!FindItem(static_cast<std::int32_t>(wanted), batch, item)) return;
    if (auto error = body.find("error"); error != body.end()) {
        QString message;
        if (error->is_object())
            message = JsonText(*error, "value", "unknown error");
        else
            message = QString::fromStdString(error->is_string() ? error->get<std::string>() : error->dump());
        if (item->IndexHint && message.contains("numeric"))
            message += " (an index has to be a number or a text in quotes, not a variable: read that variable first "
                       "and use its value, as in list[2])";
        item->Result = item->Expression + ": KIVO cannot read it: " + message;
        item->Failed = item->Answered = true;
    } else if (kind == EVENT_VARIABLE) {
        // The value stands under a key that is not fixed here, so the first key other than
        // request_id is taken.
        const McpJson* value = nullptr;
        for (auto it = body.begin(); it != body.end(); ++it)
            if (QString::fromStdString(it.key()).compare("request_id", Qt::CaseInsensitive) != 0) {
                value = &it.value();
                break;
            }
        if (value && value->is_object() && JsonText(*value, "type", "") == "variable_not_found") {
            // KivoVM keys a name it does not know by the expression, like a
            // value: it is a failure all the same, not a value to show.
            item->Result = item->Expression + ": KIVO cannot read it: " + JsonText(*value, "value", "unknown error");
            item->Failed = true;
        } else if (value && value->is_object()) {
            item->Result = item->Expression + " = " + JsonText(*value, "value", "N/A") + "    (type: " +
                           JsonText(*value, "type", "unknown") + ", scope: " + JsonText(*value, "scope", "unknown");
            auto total = value->find("total_items");
            if (total != value->end() && total->is_number() && total->get<double>() > 0)
                item->Result += ", " + QString::number(total->get<std::int64_t>()) + " items";
            item->Result += ")";
        } else {
            // A reply of another shape is shown as it came and still settles the item.
            item->Result = item->Expression + ": " + QString::fromUtf8(data);
        }
        item->Answered = true;
    } else {
        // Other events leave the item open and the request in flight.
        return;
    }
    // Before FinishBatch, which destroys the item.
    if (item->RequestId == inFlight) inFlight = 0;
    if (AllAnswered(*batch)) FinishBatch(batch, {});
    AskNext(McpDebugNow());
}

void McpVariablesTick(std::int64_t now) {
    if (inFlight != 0 && now - sentAt > kSilenceMs) {
        std::list<TVarBatch>::iterator batch;
        TVarItem* item = nullptr;
        // The item was settled or its batch is gone: only the mark is left to clear.
        if (!FindItem(inFlight, batch, item)) {
            inFlight = 0;
            AskNext(now);
        } else {
            const bool again = !item->Retried;
            item->Retried = true;
            // The first silence sends the request again, which restarts the wait. A second one, or
            // a failed send, ends the whole batch, including its items not asked yet.
            if (!again || !Send(*item, now)) {
                FinishBatch(batch, kNoAnswer);
                AskNext(now);
            }
        }
    }
    for (auto it = batches.end(); it != batches.begin();) {
        --it;
        if (it->Deadline < now) {
            FinishBatch(it, kNoAnswer);
            // The erase made the iterator invalid, so the walk starts again from the end.
            it = batches.end();
        }
    }
    AskNext(now);
}

// Values that had already arrived still reach their calls; only the open items get the text.
void McpFailAllBatches(const QString& text) {
    inFlight = 0;
    while (!batches.empty()) FinishBatch(batches.begin(), text);
}

void McpVariablesShutdown() {
    batches.clear();
    inFlight = 0;
}
