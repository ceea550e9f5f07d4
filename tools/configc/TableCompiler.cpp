/*
 * Compiles a folder of JSON tables into one protobuf message and packs it with zlib.
 * CompileDirectory parses the files into a map keyed by table name, CompileTables turns that map
 * into the message, and EncodeFile serialises and compresses it. Shapes are compiled first and
 * leave a Catalogue behind, because the weight rows are matched to shapes by position; the
 * remaining tables are filled through reflection, by field name. A failed check throws ConfigError
 * with the place in the source, and the partly filled message is dropped.
 */
#include "TableCompiler.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include <fmt/format.h>
#include <zlib.h>

#include "proto/game_config_full.pb.h"

namespace kb::configc {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;
using nlohmann::json;
// Rows are filled by field name, through the full runtime's copy of the tables.
using Tables = kestro::full::GameConfigAll;

namespace {

// Being noreturn, it lets the callers go on after a check as if the condition held, without an
// else branch or a dummy return.
[[noreturn]] void Refuse(const std::string& msg) {
    throw ConfigError(msg);
}

// A value such as 3.0 is refused too, since the parser stores it as a floating-point number. The
// range is tested on 64 bits before narrowing, so 2147483648, one above the limit, is reported
// instead of wrapping.
int ToInt(const json& v, const std::string& where) {
    if (!v.is_number_integer())
        Refuse(fmt::format("{0}: expected a whole number, got {1}", where, v.dump()));
    auto n = v.get<int64_t>();
    if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
        Refuse(fmt::format("{0}: {1} does not fit a 32-bit integer", where, n));
    return static_cast<int>(n);
}

// The amounts of a reward are optional (the reader sees whether they occurred); every other single
// field is always written, even when it holds its default.
bool IsOptionalField(const FieldDescriptor* f) {
    // The test goes by the message's name in the schema, so renaming that message would make its
    // amounts count as always-written fields.
    return f->containing_type()->name() == "GameConfigReward" && f->name() != "type";
}

// Walks the JSON members, sets the field of the same name and calls itself for nested messages.
// `where` grows on the way down, giving places such as "x.json row 3.a[1]"; rows count from 1,
// list positions from 0.
void FillMessage(const json& obj, Message& msg, const std::string& where) {
    if (!obj.is_object())
        Refuse(fmt::format("{0}: expected an object, got {1}", where, obj.dump()));
    const Descriptor* d = msg.GetDescriptor();
    const Reflection* r = msg.GetReflection();
    for (const auto& [key, value] : obj.items()) {
        // The lookup needs the exact field name, so a misspelt member stops the build instead of
        // being dropped silently.
        const FieldDescriptor* f = d->FindFieldByName(key);
        if (!f)
            Refuse(fmt::format("{0}: unknown member \"{1}\" for {2}", where, key, d->name()));
        std::string at = fmt::format("{0}.{1}", where, key);
        if (f->is_repeated()) {
            if (!value.is_array())
                Refuse(fmt::format("{0}: expected a list", at));
            for (size_t i = 0; i < value.size(); ++i) {
                std::string ai = fmt::format("{0}[{1}]", at, i);
                // Lists may hold whole numbers or messages; another element type needs its own
                // case here first.
                switch (f->cpp_type()) {
                case FieldDescriptor::CPPTYPE_INT32:
                    r->AddInt32(&msg, f, ToInt(value[i], ai));
                    break;
                case FieldDescriptor::CPPTYPE_MESSAGE:
                    // AddMessage appends an empty element owned by `msg`, which the recursive call
                    // then fills in place.
                    FillMessage(value[i], *r->AddMessage(&msg, f), ai);
                    break;
                default:
                    Refuse(fmt::format("{0}: list type not supported", at));
                }
            }
            // The setters below are for single fields; protobuf reflection treats calling them on
            // a repeated field as a fatal error.
            continue;
        }
        switch (f->cpp_type()) {
        case FieldDescriptor::CPPTYPE_INT32:
            r->SetInt32(&msg, f, ToInt(value, at));
            break;
        case FieldDescriptor::CPPTYPE_FLOAT:
            // Whole numbers pass as well, so both 1 and 0.5 are valid for a float field.
            if (!value.is_number())
                Refuse(fmt::format("{0}: expected a number", at));
            r->SetFloat(&msg, f, value.get<float>());
            break;
        case FieldDescriptor::CPPTYPE_BOOL:
            if (!value.is_boolean())
                Refuse(fmt::format("{0}: expected true or false", at));
            r->SetBool(&msg, f, value.get<bool>());
            break;
        case FieldDescriptor::CPPTYPE_STRING:
            if (!value.is_string())
                Refuse(fmt::format("{0}: expected a text", at));
            r->SetString(&msg, f, value.get<std::string>());
            break;
        case FieldDescriptor::CPPTYPE_MESSAGE:
            // MutableMessage creates the nested message, so even an empty object {} makes it
            // present, with its own plain fields then defaulted by the recursion.
            FillMessage(value, *r->MutableMessage(&msg, f), at);
            break;
        default:
            Refuse(fmt::format("{0}: field type not supported", at));
        }
    }
    // Required fields are written even when the source leaves them out.
    for (int i = 0; i < d->field_count(); ++i) {
        const FieldDescriptor* f = d->field(i);
        // A nested message or reward amount left out of the source stays absent, so the reader can
        // tell it was not given.
        if (f->is_repeated() || IsOptionalField(f) || f->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE)
            continue;
        // Without this test the defaults below would overwrite values just read from the source.
        if (r->HasField(msg, f))
            continue;
        switch (f->cpp_type()) {
        case FieldDescriptor::CPPTYPE_INT32:
            // The value is already the default; the call is made to mark the field as present, so
            // that it gets serialised.
            r->SetInt32(&msg, f, 0);
            break;
        case FieldDescriptor::CPPTYPE_FLOAT:
            r->SetFloat(&msg, f, 0.0f);
            break;
        case FieldDescriptor::CPPTYPE_BOOL:
            r->SetBool(&msg, f, false);
            break;
        case FieldDescriptor::CPPTYPE_STRING:
            r->SetString(&msg, f, "");
            break;
        default:
            break;
        }
    }
}

// Takes a position counted from 0 and prints it from 1: index 4 with id 17 gives "x.json row 5 (id
// 17)". A table with neither id field gets the row number alone.
std::string RowName(const std::string& file, size_t index, const Message& row) {
    const Descriptor* d = row.GetDescriptor();
    for (const char* idName : {"id", "uId"}) {
        if (const FieldDescriptor* f = d->FindFieldByName(idName))
            return fmt::format("{0} row {1} ({2} {3})", file, index + 1, idName,
                               row.GetReflection()->GetInt32(row, f));
    }
    return fmt::format("{0} row {1}", file, index + 1);
}

// Remembers which row first used each id. It must run after the rows are filled, since it reads
// the ids from the messages and not from the JSON.
void CheckUniqueIds(const std::string& file, const Message& parent, const FieldDescriptor* list) {
    const Reflection* r = parent.GetReflection();
    std::map<int, int> seen;
    for (int i = 0; i < r->FieldSize(parent, list); ++i) {
        const Message& row = r->GetRepeatedMessage(parent, list, i);
        const Descriptor* d = row.GetDescriptor();
        const FieldDescriptor* f = d->FindFieldByName("id");
        if (!f)
            f = d->FindFieldByName("uId");
        // The rows of one list share a descriptor, so a missing id field on the first row means
        // the table has no ids to check.
        if (!f)
            return;
        // FillMessage gives a left-out id the value 0, so two rows without an id are reported as
        // duplicates of 0.
        int id = row.GetReflection()->GetInt32(row, f);
        // `emplace` keeps the existing entry, so `it->second` still points to the first user. If
        // rows 2 and 5 both have id 7, the message names row 5 and says row 2 used it first.
        auto [it, fresh] = seen.emplace(id, i);
        if (!fresh)
            Refuse(fmt::format("{0}: duplicate {1} {2} (first used by row {3})", RowName(file, i, row),
                               f->name(), id, it->second + 1));
    }
}

// A list table: the file holds a JSON list of rows; each row's members are the field names.
void CompileListTable(const std::string& table, const json& source, Tables& out) {
    const std::string file = table + ".json";
    if (!source.is_array())
        Refuse(fmt::format("{0}: expected a list of rows", file));
    // The table name was checked against the same descriptor in CompileTables, so the field is
    // found here. It must be a repeated message field.
    const FieldDescriptor* f = out.GetDescriptor()->FindFieldByName(table);
    const Reflection* r = out.GetReflection();
    for (size_t i = 0; i < source.size(); ++i) {
        Message* row = r->AddMessage(&out, f);
        FillMessage(source[i], *row, fmt::format("{0} row {1}", file, i + 1));
    }
    CheckUniqueIds(file, out, f);
}

// ---- shapes ----------------------------------------------------------------------------------------

struct BaseShape {
    // One shape as listed in the source, not one output record. CompileRates compares this id with
    // the one in the weight row at the same position.
    int id = 0;
    std::string name;
    // Obliges CompileRates to find only zero weights in the shape's normal bands.
    bool onlyHell = false;
    int records = 1; // the base record and its rotations, in table order
};

// Passed from CompileShapes to CompileRates. The order of `bases` is the order of the source list
// and must stay so, since the weight rows are paired with it by index.
struct Catalogue {
    // Tells a missing blockInfos table apart from one whose shape list is empty.
    bool compiled = false;
    std::vector<BaseShape> bases;
};

// Runs before the row is validated, so it accepts rows of any kind and prints the id as raw JSON
// whatever its type.
std::string ShapeName(size_t index, const json& row) {
    std::string name = fmt::format("blockInfos.json shape {0}", index + 1);
    if (row.is_object() && row.contains("id"))
        name += fmt::format(" (id {0})", row["id"].dump());
    return name;
}

// Expands each listed shape into one record per orientation, linked in a ring. Id 10 with
// rotations [11, 12, 13] gives four records whose next ids are 11, 12, 13 and 10.
void CompileShapes(const json& source, Tables& out, Catalogue& cat) {
    if (!source.is_object() || !source.contains("shapes") || !source["shapes"].is_array())
        Refuse("blockInfos.json: expected an object with a list \"shapes\"");
    static const std::set<std::string> kMembers = {"id",        "name",     "grid", "cells",
                                                   "rotations", "onlyHell", "note"};
    // Base ids and rotation ids share one number space; the text names the shape that took the id.
    std::map<int, std::string> ids;
    bool sawHardOnly = false;
    std::string firstHardOnly;
    const json& shapes = source["shapes"];
    for (size_t i = 0; i < shapes.size(); ++i) {
        const json& row = shapes[i];
        const std::string where = ShapeName(i, row);
        if (!row.is_object())
            Refuse(fmt::format("{0}: expected an object", where));
        for (const auto& [key, _] : row.items())
            if (!kMembers.count(key))
                Refuse(fmt::format("{0}: unknown member \"{1}\"", where, key));
        if (!row.contains("id"))
            Refuse(fmt::format("{0}: no id", where));
        BaseShape base;
        base.id = ToInt(row["id"], where + ".id");
        base.name = row.value("name", std::string());
        if (row.contains("onlyHell")) {
            if (!row["onlyHell"].is_boolean())
                Refuse(fmt::format("{0}: onlyHell must be true or false", where));
            base.onlyHell = row["onlyHell"].get<bool>();
        }

        std::vector<Cell> cells;
        // The two tests are equal both when neither member is given and when both are, so one
        // comparison refuses either case.
        if (row.contains("grid") == row.contains("cells"))
            Refuse(fmt::format("{0}: give the cells either as \"grid\" or as \"cells\"", where));
        try {
            if (row.contains("grid"))
                cells = ParseGrid(row["grid"].get<std::vector<std::string>>());
            else
                cells = ParseCellText(row["cells"].get<std::string>());
        } catch (const ConfigError& e) {
            // The parsers know only their own text, so the error is thrown again with the shape's
            // name in front.
            Refuse(fmt::format("{0}: {1}", where, e.what()));
        } catch (const json::exception&) {
            Refuse(fmt::format("{0}: \"grid\" is a list of texts, \"cells\" a text", where));
        }
        if (cells.empty())
            Refuse(fmt::format("{0}: the shape has no cells", where));
        // A repeat can come only from the text form, such as "1:0,1:0". It would make the cell
        // count stored as the record's value too high.
        std::set<Cell> unique(cells.begin(), cells.end());
        if (unique.size() != cells.size())
            Refuse(fmt::format("{0}: a cell is listed twice", where));
        // Only the extent counts, so the source may use an offset or negative coordinates. Columns
        // 0 to 9 differ by 9 and fit; 0 to 10 differ by 10 and are refused. The list is known to
        // be non-empty here, so the iterators can be dereferenced.
        auto [minX, maxX] =
            std::minmax_element(cells.begin(), cells.end(), [](Cell a, Cell b) { return a.x < b.x; });
        auto [minY, maxY] =
            std::minmax_element(cells.begin(), cells.end(), [](Cell a, Cell b) { return a.y < b.y; });
        if (maxX->x - minX->x >= 10 || maxY->y - minY->y >= 10)
            Refuse(fmt::format("{0}: the shape is larger than the 10 x 10 board", where));

        std::vector<int> rotationIds;
        if (row.contains("rotations")) {
            if (!row["rotations"].is_array())
                Refuse(fmt::format("{0}: rotations must be a list of ids", where));
            for (size_t k = 0; k < row["rotations"].size(); ++k)
                rotationIds.push_back(
                    ToInt(row["rotations"][k], fmt::format("{0}.rotations[{1}]", where, k)));
        }

        // The cycle: base, then one clockwise quarter turn per listed id; one more turn must bring
        // the shape back to the base, and no orientation may repeat before that.
        std::vector<std::vector<Cell>> cycle{Normalize(cells)};
        for (size_t k = 0; k < rotationIds.size(); ++k) {
            auto next = Normalize(TurnClockwise(cycle.back()));
            // Comparing with the base alone is enough: turns can be undone, so the first
            // orientation to come back is the base. A two-cell bar listed with three rotation ids
            // returns at k = 1, and the message says it repeats after 2 turns and needs 1 id, not
            // 3.
            if (next == cycle.front())
                Refuse(fmt::format(
                    "{0}: the shape repeats after {1} quarter turn(s); list {2} rotation id(s), not {3}",
                    where, k + 1, k, rotationIds.size()));
            cycle.push_back(std::move(next));
        }
        // Catches too few ids: the same bar with no rotations is still upright after one turn, so
        // its cycle of size 1 does not close.
        if (Normalize(TurnClockwise(cycle.back())) != cycle.front())
            Refuse(fmt::format(
                "{0}: the rotation cycle does not close after {1} quarter turn(s); the shape needs more "
                "rotation ids",
                where, cycle.size()));

        // Once a hard-only shape has been seen, a later normal one is refused, and the message
        // names the first hard-only shape as the one to move.
        if (base.onlyHell) {
            if (!sawHardOnly)
                firstHardOnly = where;
            sawHardOnly = true;
        } else if (sawHardOnly) {
            Refuse(fmt::format(
                "{0}: a normal shape stands after the hard-only {1}; weights are positional, so every "
                "onlyHell shape must come after all normal shapes",
                where, firstHardOnly));
        }

        // Index k in `cycleIds` belongs to orientation k in `cycle`; both begin with the base, and
        // the checks above made their lengths equal.
        std::vector<int> cycleIds{base.id};
        cycleIds.insert(cycleIds.end(), rotationIds.begin(), rotationIds.end());
        for (size_t k = 0; k < cycleIds.size(); ++k) {
            // An id repeated within the shape's own rotations is caught here as well.
            auto [it, fresh] = ids.emplace(cycleIds[k], where);
            if (!fresh)
                Refuse(fmt::format("{0}: duplicate id {1} (already used by {2})", where, cycleIds[k],
                                   it->second));
            auto* rec = out.add_blockinfos();
            rec->set_id(cycleIds[k]);
            // The normalised cells are stored, so the offset used in the source does not reach the
            // output.
            rec->set_shape(FormatCells(cycle[k]));
            rec->set_value(static_cast<int>(cells.size()));
            // The remainder closes the ring: with four ids, k = 3 points to index 0. A shape
            // without rotations points to itself.
            rec->set_block_rotate(cycleIds[(k + 1) % cycleIds.size()]);
            rec->set_onlyhell(base.onlyHell);
        }
        // CompileRates emits this many weight rows for the shape, which keeps the two output lists
        // in step.
        base.records = static_cast<int>(cycleIds.size());
        cat.bases.push_back(base);
    }
    cat.compiled = true;
}

// ---- weights ---------------------------------------------------------------------------------------

struct Band {
    int score = 0;
    int rate = 0;
};

// A missing key gives an empty list, which is allowed as long as the rows spell out their own
// [score, rate] pairs.
std::vector<int> ScoreList(const json& source, const char* key) {
    std::vector<int> scores;
    if (!source.contains(key))
        return scores;
    if (!source[key].is_array())
        Refuse(fmt::format("blockCreateRates.json: \"{0}\" must be a list of scores", key));
    for (size_t i = 0; i < source[key].size(); ++i)
        scores.push_back(ToInt(source[key][i], fmt::format("blockCreateRates.json {0}[{1}]", key, i)));
    return scores;
}

// Accepts two spellings: [[0, 5], [100, 8]] means the same as [5, 8] with the shared scores [0,
// 100]. Both go through the same checks at the end.
std::vector<Band> Bands(const json& v, const std::vector<int>& scores, const std::string& where) {
    std::vector<Band> bands;
    if (!v.is_array() || v.empty())
        Refuse(fmt::format("{0}: expected a non-empty list of weights", where));
    // The first element decides the form for the whole list. Mixing them fails either way: a plain
    // number is not a pair, and a pair is not a whole number.
    if (v[0].is_array()) { // explicit [score, rate] pairs
        for (size_t i = 0; i < v.size(); ++i) {
            if (!v[i].is_array() || v[i].size() != 2)
                Refuse(fmt::format("{0}[{1}]: expected a [score, rate] pair", where, i));
            bands.push_back({ToInt(v[i][0], where), ToInt(v[i][1], where)});
        }
    } else { // rates aligned with the shared score list
        if (scores.empty())
            Refuse(fmt::format("{0}: plain weights need the shared score list", where));
        if (v.size() != scores.size())
            Refuse(fmt::format("{0}: {1} weights for {2} score bands", where, v.size(), scores.size()));
        for (size_t i = 0; i < v.size(); ++i)
            bands.push_back({scores[i], ToInt(v[i], where)});
    }
    // Starting at 0 leaves no score from 0 upwards without a band.
    if (bands.front().score != 0)
        Refuse(fmt::format("{0}: the bands start at score {1}; the first band must start at score 0", where,
                           bands.front().score));
    for (size_t i = 0; i < bands.size(); ++i) {
        if (bands[i].rate < 0)
            Refuse(fmt::format("{0}: negative weight {1}", where, bands[i].rate));
        // Scores must rise strictly, so two bands with the same score are refused too.
        if (i > 0 && bands[i].score <= bands[i - 1].score)
            Refuse(fmt::format("{0}: band scores must rise ({1} after {2})", where, bands[i].score,
                               bands[i - 1].score));
    }
    return bands;
}

// Pairs row i with shape i of the catalogue and repeats its weights for each of the shape's
// records. CompileShapes must have finished first.
void CompileRates(const json& source, Tables& out, const Catalogue& cat) {
    if (!cat.compiled)
        Refuse("blockCreateRates.json: needs blockInfos.json (weights are positional)");
    if (!source.is_object() || !source.contains("rows") || !source["rows"].is_array())
        Refuse("blockCreateRates.json: expected an object with a list \"rows\"");
    static const std::set<std::string> kTop = {"normalScores", "hellScores", "rows", "note"};
    for (const auto& [key, _] : source.items())
        if (!kTop.count(key))
            Refuse(fmt::format("blockCreateRates.json: unknown member \"{0}\"", key));
    const auto normalScores = ScoreList(source, "normalScores");
    const auto hellScores = ScoreList(source, "hellScores");
    // Runs the shared scores through Bands with zero weights, so a bad list is reported even if no
    // row uses it. Empty lists are skipped because Bands refuses them.
    for (const auto* scores : {&normalScores, &hellScores})
        if (!scores->empty())
            Bands(json(std::vector<int>(scores->size(), 0)), *scores, "blockCreateRates.json scores");

    const json& rows = source["rows"];
    // Rows are counted against listed shapes, not against the larger number of records with
    // rotations.
    if (rows.size() != cat.bases.size()) {
        // The shorter length is the index of the first item without a partner: 3 rows for 5 shapes
        // names the shape at index 3, and 5 rows for 3 shapes names row 4.
        size_t first = std::min(rows.size(), cat.bases.size());
        std::string which = rows.size() < cat.bases.size()
                                ? fmt::format("shape id {0} has no row", cat.bases[first].id)
                                : fmt::format("row {0} has no shape", first + 1);
        Refuse(fmt::format("blockCreateRates.json: {0} weight rows for {1} shapes in blockInfos.json ({2})",
                           rows.size(), cat.bases.size(), which));
    }
    static const std::set<std::string> kRow = {"shape", "normal", "hell", "note"};
    // Runs on across shapes, so ids follow the record order of blockInfos: shapes with 4 and 1
    // records get ids 1 to 4 and then 5.
    int nextId = 1;
    for (size_t i = 0; i < rows.size(); ++i) {
        const json& row = rows[i];
        const BaseShape& base = cat.bases[i];
        std::string where = fmt::format("blockCreateRates.json row {0}", i + 1);
        if (!row.is_object())
            Refuse(fmt::format("{0}: expected an object", where));
        for (const auto& [key, _] : row.items())
            if (!kRow.count(key))
                Refuse(fmt::format("{0}: unknown member \"{1}\"", where, key));
        if (!row.contains("shape"))
            Refuse(fmt::format("{0}: no shape id", where));
        int shape = ToInt(row["shape"], where + ".shape");
        where += fmt::format(" (shape {0})", shape);
        // The id in the row adds no data to the output; it proves that the row stands beside the
        // shape it was written for, which a bare count would miss after a swap.
        if (shape != base.id)
            Refuse(fmt::format(
                "{0}: shape {1} stands at this position in blockInfos.json; rows follow the shape order",
                where, base.id));
        if (!row.contains("normal") || !row.contains("hell"))
            Refuse(fmt::format("{0}: needs \"normal\" and \"hell\"", where));
        auto normal = Bands(row["normal"], normalScores, where + ".normal");
        auto hell = Bands(row["hell"], hellScores, where + ".hell");
        if (base.onlyHell)
            for (const auto& b : normal)
                if (b.rate != 0)
                    Refuse(fmt::format(
                        "{0}: the hard-only shape weighs {1} in normal mode from score {2}; it must "
                        "weigh 0 there",
                        where, b.rate, b.score));
        for (int k = 0; k < base.records; ++k) { // every orientation of the shape draws with the same weights
            auto* out_row = out.add_blockcreaterates();
            out_row->set_id(nextId++);
            for (const auto& b : normal) {
                auto* nr = out_row->add_normalrates();
                nr->set_rate(b.rate);
                nr->set_score(b.score);
            }
            for (const auto& b : hell) {
                auto* hr = out_row->add_hellrates();
                hr->set_rate(b.rate);
                hr->set_score(b.score);
            }
        }
    }
}

// The names come from the schema's own fields, so a new list table there is accepted without a
// change here. The set is built on the first call and reused.
const std::set<std::string>& KnownTables() {
    static const std::set<std::string> names = [] {
        std::set<std::string> n;
        const Descriptor* d = Tables::descriptor();
        for (int i = 0; i < d->field_count(); ++i)
            n.insert(d->field(i)->name());
        return n;
    }();
    return names;
}

} // namespace

// Reads "x:y" pairs parted by commas: "0:0,1:0" gives two cells. Empty text gives no cells, which
// CompileShapes then refuses.
std::vector<Cell> ParseCellText(const std::string& text) {
    std::vector<Cell> cells;
    if (text.empty())
        return cells;
    std::stringstream ss(text);
    std::string item;
    auto number = [&](const std::string& s) {
        int v = 0;
        // The number must use up the whole piece, so "1x", " 1" and "+1" are refused while "-1"
        // passes.
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (ec != std::errc() || p != s.data() + s.size() || s.empty())
            Refuse(fmt::format("\"{0}\" is not a whole number in cell text \"{1}\"", s, text));
        return v;
    };
    while (std::getline(ss, item, ',')) {
        auto colon = item.find(':');
        if (colon == std::string::npos)
            Refuse(fmt::format("cell \"{0}\" has no ':' in \"{1}\"", item, text));
        // The split is at the first colon, so "1:2:3" fails because "2:3" is not a number.
        cells.push_back({number(item.substr(0, colon)), number(item.substr(colon + 1))});
    }
    // getline yields no last empty piece after a final comma, so "0:0," would otherwise pass
    // unnoticed.
    if (text.back() == ',')
        Refuse(fmt::format("trailing ',' in cell text \"{0}\"", text));
    return cells;
}

// The column becomes x and the row becomes y, counted downwards: "##" above ".#" gives 0:0, 1:0
// and 1:1. Rows may differ in length.
std::vector<Cell> ParseGrid(const std::vector<std::string>& rows) {
    std::vector<Cell> cells;
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x) {
            char c = rows[y][x];
            if (c == '#')
                cells.push_back({static_cast<int>(x), static_cast<int>(y)});
            else if (c != '.')
                Refuse(fmt::format("grid row {0} holds '{1}'; use '#' and '.'", y + 1, c));
        }
    return cells;
}

std::vector<Cell> TurnClockwise(const std::vector<Cell>& cells) {
    std::vector<Cell> turned;
    turned.reserve(cells.size());
    for (const auto& c : cells)
        turned.push_back({-c.y, c.x});
    return turned;
}

// Gives shapes that differ only by their offset the same form, which the cycle check in
// CompileShapes relies on. The origin is the first cell in sort order, not the corner of the
// bounding box, so for 0:1 and 1:0 one coordinate comes out negative.
std::vector<Cell> Normalize(std::vector<Cell> cells) {
    if (cells.empty())
        return cells;
    std::sort(cells.begin(), cells.end());
    // This has to be a copy: the loop sets the first cell to 0:0, and a reference would leave the
    // others unshifted.
    Cell o = cells.front();
    for (auto& c : cells)
        c = {c.x - o.x, c.y - o.y};
    return cells;
}

// Writes the form ParseCellText reads, with no trailing comma; an empty list gives empty text.
std::string FormatCells(const std::vector<Cell>& cells) {
    std::string text;
    for (const auto& c : cells) {
        if (!text.empty())
            text += ',';
        text += fmt::format("{0}:{1}", c.x, c.y);
    }
    return text;
}

kestro::GameConfigAll CompileTables(const std::map<std::string, json>& tables) {
    Tables out;
    Catalogue cat;
    // Names are checked before any table is compiled, so an unknown file is reported ahead of
    // errors inside the others.
    for (const auto& [name, _] : tables)
        if (!KnownTables().count(name))
            Refuse(fmt::format("{0}.json: no such table", name));
    // The map's order would visit "blockCreateRates" before "blockInfos", so the shapes are taken
    // out of turn to fill the catalogue the weights need.
    if (auto it = tables.find("blockInfos"); it != tables.end())
        CompileShapes(it->second, out, cat);
    for (const auto& [name, source] : tables) {
        if (name == "blockInfos")
            continue;
        if (name == "blockCreateRates")
            CompileRates(source, out, cat);
        else if (name == "constants")
            FillMessage(source, *out.mutable_constants(), "constants.json");
        else
            CompileListTable(name, source, out);
    }
    // The game's (lite) messages from the same bytes.
    kestro::GameConfigAll lite;
    // Both message types must agree on field numbers and types, since the bytes are all that
    // passes between them.
    if (!lite.ParseFromString(out.SerializeAsString()))
        Refuse("the tables could not be encoded");
    return lite;
}

// Looks only at the folder itself, not at subfolders, and uses each file's stem as the table name.
// The order in which files are found does not matter, because the map sorts them.
kestro::GameConfigAll CompileDirectory(const std::filesystem::path& dir) {
    std::map<std::string, json> tables;
    std::error_code ec;
    // With an error code, a missing folder yields false and the message below instead of a
    // filesystem exception.
    if (!std::filesystem::is_directory(dir, ec))
        Refuse(fmt::format("{0}: not a folder", dir.string()));
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        // The extension is compared exactly, so a file ending in ".JSON" is passed over.
        if (entry.path().extension() != ".json")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        if (!in)
            Refuse(fmt::format("{0}: cannot be read", entry.path().string()));
        try {
            tables[entry.path().stem().string()] = json::parse(in, nullptr, true, /*ignore_comments=*/true);
        } catch (const json::parse_error& e) {
            Refuse(fmt::format("{0}: {1}", entry.path().filename().string(), e.what()));
        }
    }
    return CompileTables(tables);
}

// The result is a bare zlib stream with no length in front, so a reader has to find the unpacked
// size on its own.
std::string EncodeFile(const kestro::GameConfigAll& root) {
    std::string raw;
    if (!root.SerializeToString(&raw))
        Refuse("the tables could not be encoded");
    // `size` starts as the worst-case length, which gives compress2 enough room. The call then
    // overwrites it with the real length, and the resize cuts off the unused tail.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK)
        Refuse("zlib compression failed");
    out.resize(size);
    return out;
}

} // namespace kb::configc
