/*
 * Checks that a prompt search returns the same literal matches through the full-text index as
 * through LIKE, and that the index and the summary of counts stay true to the tasks table. Both
 * are kept by triggers on that table, so the tests change tasks through the repository and then
 * compare the derived tables with a recount or an integrity check. A test that drops, migrates or
 * replaces the index makes a new repository before it searches again. Prompts are dated by minute
 * so that expected lists can be written newest first.
 */
#include "repository/task_repository.h"

#include "database/schema.h"
#include "database/task_search.h"
#include "repo_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace reelvane;

namespace {

class TaskSearch : public testutil::RepoFixture {
protected:
    void addPrompt(std::string key, int minute, std::string prompt,
                   const model::Model* m = nullptr) {
        model::Task t = makeTask(std::move(key), minute, m);
        t.Prompt = std::move(prompt);
        ASSERT_TRUE(tasks->Create(t));
    }

    // Drops the index and its triggers, as an SQLite without FTS5 would have left the database.
    void dropSearchIndex() {
        // The triggers hang on tasks, not on the index, so dropping the table alone would leave
        // them behind and the next insert of a task would fail. The repository is made anew to
        // start from a database without the index.
        testutil::execSql(*db, "DROP TRIGGER tasks_fts_insert; DROP TRIGGER tasks_fts_delete; "
                               "DROP TRIGGER tasks_fts_update; DROP TABLE tasks_fts");
        tasks = repository::NewTaskRepository(db);
    }

    std::vector<std::string> found(std::string_view search, std::string_view key = "k1") {
        // The limit of 100 exceeds the prompts stored by the tests that call this, so the page
        // holds all matches and the total must equal its size.
        auto page = tasks->List(key, "", "", 100, 0, search);
        EXPECT_TRUE(page) << search << ": " << (page ? "" : page.error().text);
        std::vector<std::string> out;
        if (!page)
            return out;
        EXPECT_EQ(page->Total, int64_t(page->Tasks.size())) << search;
        for (const auto& t : page->Tasks)
            out.push_back(t.Prompt);
        return out;
    }
};

using Prompts = std::vector<std::string>;

// Newest first, as the list orders them.
const Prompts kPrompts = {
    "一只猫在雪地里奔跑",            // 0
    "A Cat AND a dog OR NOT a bird", // 1
    "100% pure_water",               // 2
    R"(say "hello" (loud))",         // 3
    "NEAR the sea: col^or *star*",   // 4
    R"(back\slash 50%_off)",         // 5
    "quiet forest",                  // 6
};

struct Case {
    std::string search;
    Prompts expected;
};

const Prompts& p() {
    return kPrompts;
}

// Each search is a plain piece of text, whatever it means to LIKE or to the index's query
// language. 0% finds both prompts with those two characters, %_ only the one where they stand side
// by side, and NEAR(a b) nothing. The text with a NUL inside is built with its length of 8; were
// it cut at the NUL, sea alone would match.
std::vector<Case> cases() {
    const auto& k = p();
    return {
        {"雪地里", {k[0]}},
        {"猫", {k[0]}},
        {"雪地", {k[0]}},
        {"一只狗", {}},
        {"cat and", {k[1]}}, // ASCII letters in any case
        {"AND", {k[1]}},
        {"OR NOT", {k[1]}},
        {"NOT", {k[1]}},
        {"NEAR", {k[4]}},
        {"NEAR(a b)", {}},
        {"*star*", {k[4]}},
        {"star*", {k[4]}},
        {"*", {k[4]}},
        {"^or", {k[4]}},
        {"sea:", {k[4]}},
        {"col:", {}},
        {"(loud)", {k[3]}},
        {"(", {k[3]}},
        {R"("hello")", {k[3]}},
        {R"(")", {k[3]}},
        {R"("")", {}},
        {"%", {k[2], k[5]}},
        {"0%", {k[2], k[5]}},
        {"100%", {k[2]}},
        {"%_", {k[5]}},
        {"_", {k[2], k[5]}},
        {"e_w", {k[2]}},
        {"a%b", {}},
        {"\\", {k[5]}},
        {"k\\s", {k[5]}},
        {"\\%", {}},
        {"'; DROP TABLE tasks; --", {}},
        // Longer than the API lets through.
        {std::string(1000, 'x'), {}},
        {std::string(1000, '"'), {}},
        {"\xff\xfe\xfd", {}},
        {std::string("sea\0 the", 8), {}},
        {std::string("\0", 1), {}},
    };
}

} // namespace

TEST_F(TaskSearch, FindsPromptTextLiterallyWithAndWithoutTheIndex) {
    // Going back one minute per prompt makes the order of the array the newest-first order of the
    // list. The newer task of k2 has the same text as the first prompt and must not turn up in
    // k1's results.
    for (int i = 0; i < int(kPrompts.size()); ++i)
        addPrompt("k1", 100 - i, kPrompts[std::size_t(i)]);
    addPrompt("k2", 200, kPrompts[0]);

    // The indexed round has to come first, since the index is not rebuilt once dropped.
    for (const bool indexed : {true, false}) {
        if (!indexed)
            dropSearchIndex();
        for (const auto& c : cases())
            EXPECT_EQ(found(c.search), c.expected)
                << (indexed ? "index: " : "LIKE: ") << c.search.substr(0, 40);
    }
}

namespace {

// Prompts whose characters LIKE and a careless index could read differently: case, wildcards,
// quotes, emoji, repeats, and bytes that are not UTF-8 (a stray continuation byte reads as the
// character of that number, an overlong form as U+FFFD, and LIKE stops at a NUL).
const Prompts kMixedPrompts = {
    "熊猫在竹林里吃竹子，熊猫宝宝在睡觉",
    "一只熊在猫的旁边",
    "Panda EATS bamboo, 2 pandas at 10:30",
    "50% off_sale 100%_real",
    R"(he said "go" and 'stop')",
    "🐼 panda emoji 🎋🐼",
    "aaaa abab baba",
    "caf\xc3\xa9 \xa9 x\xc0\x80y \xff",
    std::string("before\0after NUL", 17),
    "12345 67890 0.5s 4K",
};

// Some terms must find nothing although their parts are there: 一只熊猫 because 一只熊 and 熊猫 stand in
// different prompts, aaaaa because the longest run has four, 猫熊 because the order is wrong. Others
// hold broken or overlong UTF-8, or differ from the prompt only in case.
const std::vector<std::string> kMixedTerms = {
    // One character.
    "熊",
    "猫",
    "竹",
    "狗",
    "P",
    "p",
    "E",
    "2",
    "0",
    "%",
    "_",
    "\"",
    "'",
    "🐼",
    "🎋",
    ":",
    ",",
    "a",
    "\xa9",
    "\xc2\xa9",
    "\xef\xbf\xbd",
    "\xff",
    "é",
    "\\",
    "\xe4",
    // Two.
    "熊猫",
    "猫熊",
    "在猫",
    "pa",
    "PA",
    "aS",
    "10",
    "0%",
    "%_",
    "_s",
    "\"g",
    "o\"",
    "'s",
    "🐼 ",
    "🐼🎋",
    "aa",
    "ab",
    "ba",
    "x\xef\xbf\xbd",
    "é ",
    "fa",
    "e\xa9",
    "re",
    "ft",
    "  ",
    // Three and more.
    "熊猫宝",
    "熊猫在竹林",
    "竹子，熊",
    "panda",
    "PANDAS",
    "pandas at",
    "10:30",
    "100%_",
    "50% off",
    "%_r",
    R"("go")",
    "'stop'",
    "🐼 panda",
    "🎋🐼",
    "aaa",
    "aaaaa",
    "abab",
    "bab",
    "aba",
    "baa",
    "x\xc0\x80y",
    "x\xef\xbf\xbdy",
    "caf\xc3\xa9 \xa9",
    "before",
    "after",
    "12345 6",
    "5 6",
    "0.5s 4k",
    "熊在猫",
    "一只熊猫",
};

} // namespace

// Whatever its length, a search finds exactly what LIKE finds, through the index and without it,
// and whether or not the key owns every task (the list then pages another way).
TEST_F(TaskSearch, FindsWhatLikeFinds) {
    for (int i = 0; i < int(kMixedPrompts.size()); ++i)
        addPrompt("k1", 100 - i, kMixedPrompts[std::size_t(i)]);
    // The reference answer, taken straight from the table. The wildcards and the escape character
    // itself are escaped, so 0% becomes %0\%% and matches those two characters. Working byte by
    // byte is enough, as no byte of a multi-byte UTF-8 character equals one of these three.
    const auto viaLike = [&](const std::string& term) {
        std::string pattern = "%";
        for (const char c : term) {
            if (c == '%' || c == '_' || c == '\\')
                pattern += '\\';
            pattern += c;
        }
        pattern += '%';
        auto conn = db->connect();
        auto st = conn.prepare("SELECT prompt FROM tasks WHERE api_key = 'k1' AND prompt LIKE ? "
                               "ESCAPE '\\' ORDER BY created_at DESC");
        EXPECT_TRUE(st);
        st->bindText(1, pattern);
        Prompts out;
        while (*st->step())
            out.push_back(st->columnText(0));
        return out;
    };
    // Counts non-empty answers over four rounds of the terms. More than three quarters must be
    // non-empty, or the agreement could come from empty lists on both sides.
    int matched = 0;
    for (const bool indexed : {true, false}) {
        if (!indexed)
            dropSearchIndex();
        for (const bool otherKey : {false, true}) {
            if (otherKey)
                addPrompt("k2", 200 + int(indexed), kMixedPrompts[0]);
            for (const auto& term : kMixedTerms) {
                const Prompts want = viaLike(term);
                matched += !want.empty();
                EXPECT_EQ(found(term), want)
                    << (indexed ? "index" : "LIKE") << (otherKey ? ", two keys: " : ": ") << term;
            }
        }
    }
    // The table is no test unless most terms find something.
    EXPECT_GT(matched, int(kMixedTerms.size()) * 4 * 3 / 4);
}

TEST_F(TaskSearch, CombinesWithTheFiltersAndPaging) {
    addPrompt("k1", 1, "red fox at dawn", &sora2);
    addPrompt("k1", 2, "red fox at dusk", &sora2all);
    addPrompt("k1", 3, "blue whale", &sora2);
    addPrompt("k1", 4, "red fox again", &sora2);
    addPrompt("k2", 5, "red fox elsewhere", &sora2);
    ASSERT_TRUE(tasks->Update(tasks->List("k1", "", "", 1, 0)->Tasks.front().ID,
                              {{"status", model::TaskStatus::Failed}}));

    // Of the two sora2m matches in k1, the newest is skipped by the offset of 1, so the page holds
    // the one of minute 1 while the total still counts both.
    auto byProvider = tasks->List("k1", "sora2m", "", 1, 1, "red fox");
    ASSERT_TRUE(byProvider) << byProvider.error().text;
    EXPECT_EQ(byProvider->Total, 2);
    ASSERT_EQ(byProvider->Tasks.size(), 1u);
    EXPECT_EQ(byProvider->Tasks[0].Prompt, "red fox at dawn");
    ASSERT_TRUE(byProvider->Tasks[0].Provider && byProvider->Tasks[0].Model);

    auto byStatus = tasks->List("k1", "", model::TaskStatus::Failed, 10, 0, "fox");
    ASSERT_TRUE(byStatus);
    EXPECT_EQ(byStatus->Total, 1);
    // An empty key lists the tasks of all keys, so the match in k2 counts as the fourth.
    auto everyKey = tasks->List("", "", "", 10, 0, "red fox");
    ASSERT_TRUE(everyKey);
    EXPECT_EQ(everyKey->Total, 4);
}

namespace {

// The summary next to a recount of the tasks, in the same order.
void expectCountsMatchTasks(database::Database& db, const std::string& when) {
    // Null status and download status are counted as empty text, as the summary stores them. Since
    // grouping yields no row for a combination without tasks, a summary row left behind at zero
    // would fail here too.
    const auto counted = testutil::queryRows(
        db, "SELECT api_key, provider_id, coalesce(status, ''), coalesce(download_status, ''), "
            "count(*) FROM tasks GROUP BY 1, 2, 3, 4 ORDER BY 1, 2, 3, 4");
    const auto kept = testutil::queryRows(
        db, "SELECT api_key, provider_id, status, download_status, n FROM task_counts "
            "ORDER BY 1, 2, 3, 4");
    EXPECT_EQ(kept, counted) << when;
}

void expectIndexMatchesTasks(database::Database& db, const std::string& when) {
    auto conn = db.connect();
    // This insert is an FTS5 command and adds no row. The rank of 1 makes the check compare the
    // index with the content of tasks, not just its own structure, and a difference comes back as
    // an error.
    auto st = conn.exec("INSERT INTO tasks_fts(tasks_fts, rank) VALUES('integrity-check', 1)");
    EXPECT_TRUE(st) << when << ": " << (st ? "" : st.error().text);
}

} // namespace

TEST_F(TaskSearch, CountsAndIndexFollowRandomChanges) {
    std::mt19937 rng(20260110);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    const std::string keys[] = {"k1", "k2", "k3"};
    const model::Model* models[] = {&sora2, &sora2pro, &sora2all};
    const char* statuses[] = {"pending",   "submitted", "processing",
                              "completed", "failed",    "cancelled"};
    const char* downloads[] = {"pending", "downloading", "completed", "failed", "skipped"};
    // Mirrors which tasks exist and whose they are, so that updates and deletions hit real rows; a
    // change of key or a deletion must be carried over here.
    std::vector<std::pair<std::string, std::string>> live; // id, key

    for (int step = 0; step < 600; ++step) {
        // With nothing to change, the step creates a task; otherwise four values in ten do, and
        // the rest pick a task at random.
        const int op = live.empty() ? 0 : pick(10);
        if (op < 4) {
            model::Task t = makeTask(keys[pick(3)], step, models[pick(3)]);
            t.Status = statuses[pick(6)];
            t.Prompt = "prompt " + std::to_string(pick(50));
            ASSERT_TRUE(tasks->Create(t));
            live.emplace_back(t.ID, t.APIKey);
            continue;
        }
        const std::size_t i = std::size_t(pick(int(live.size())));
        // References into the list: the key change below writes the new key straight into it. They
        // must not be used once the entry is erased, so that case goes on to the next step at
        // once.
        auto& [id, key] = live[i];
        repository::TaskColumns change;
        switch (op) {
        case 4:
            // Now and then a null status, which the summary keeps as the empty text.
            change = {{"status", pick(12) == 0 ? database::Value(nullptr)
                                               : database::Value(statuses[pick(6)])}};
            break;
        case 5:
            change = {{"download_status", downloads[pick(5)]}};
            break;
        case 6: {
            // Provider and model move together, so the task keeps a model that belongs to its
            // provider.
            const auto* m = models[pick(3)];
            change = {{"provider_id", m->ProviderID}, {"model_id", m->ID}};
            break;
        }
        case 7:
            key = keys[pick(3)];
            change = {{"api_key", key}, {"prompt", "moved " + std::to_string(step)}};
            break;
        case 8:
            ASSERT_TRUE(tasks->Delete(id, key));
            live.erase(live.begin() + std::ptrdiff_t(i));
            continue;
        default:
            if (pick(10) == 0) {
                const std::string gone = keys[pick(3)];
                ASSERT_TRUE(tasks->DeleteByAPIKey(gone));
                std::erase_if(live, [&](const auto& t) { return t.second == gone; });
                continue;
            }
            // A write that leaves every counted column as it was.
            change = {{"progress", pick(100)}, {"status", tasks->GetByID(id)->Status}};
        }
        // Steps that create or delete have already gone on, so the check after this runs only on
        // multiples of 50 that update a task; the final comparison covers the rest.
        ASSERT_TRUE(tasks->Update(id, change));
        if (step % 50 == 0)
            expectCountsMatchTasks(*db, "step " + std::to_string(step));
    }
    expectCountsMatchTasks(*db, "end");
    expectIndexMatchesTasks(*db, "end");

    for (const auto& key : keys) {
        // The statistics and the list totals read the summary; they equal a recount.
        const auto s = tasks->GetStatsByAPIKey(key, "sora2m");
        const auto total = testutil::queryText(
            *db, "SELECT count(*) FROM tasks t JOIN providers p ON p.id = t.provider_id "
                 "WHERE p.name = 'sora2m' AND t.api_key = '" +
                     key + "'");
        EXPECT_EQ(std::to_string(s.Total), total) << key;
        auto page = tasks->List(key, "sora2m", "", 1, 0);
        ASSERT_TRUE(page);
        EXPECT_EQ(std::to_string(page->Total), total) << key;
    }

    // Once no task is left the summary must hold no rows, not rows that count zero, and the
    // statistics of a key without tasks equal a default Stats.
    for (const auto& key : keys)
        ASSERT_TRUE(tasks->DeleteByAPIKey(key));
    EXPECT_EQ(testutil::queryText(*db, "SELECT count(*) FROM task_counts"), "0");
    expectIndexMatchesTasks(*db, "all deleted");
    EXPECT_EQ(tasks->GetStatsByAPIKey("k1", ""), repository::Stats{});
}

TEST_F(TaskSearch, MigrationBuildsCountsAndIndexForExistingTasks) {
    addPrompt("k1", 1, "一只猫在雪地里奔跑");
    addPrompt("k1", 2, "a dog", &sora2all);
    addPrompt("k2", 3, "a dog");
    // A database from before the summary and the index.
    testutil::execSql(*db, "DROP TRIGGER task_counts_insert; DROP TRIGGER task_counts_delete; "
                           "DROP TRIGGER task_counts_update; DROP TABLE task_counts");
    dropSearchIndex();

    {
        auto conn = db->connect();
        // Migration has to fill both tables from the tasks already there, since triggers see only
        // later changes. The insert further down then shows that the triggers are back as well.
        ASSERT_TRUE(database::autoMigrate(conn));
    }
    tasks = repository::NewTaskRepository(db);
    expectCountsMatchTasks(*db, "migrated");
    expectIndexMatchesTasks(*db, "migrated");
    EXPECT_EQ(found("雪地里"), Prompts{"一只猫在雪地里奔跑"});
    EXPECT_EQ(found("a dog", "k2"), Prompts{"a dog"});
    EXPECT_EQ(tasks->GetStatsByAPIKey("k1", "").Total, 2);

    addPrompt("k1", 4, "another dog");
    expectCountsMatchTasks(*db, "after insert");
    EXPECT_EQ(found("dog").size(), 2u);
}

// A database of an earlier version holds a trigram index, which is replaced by the current one.
TEST_F(TaskSearch, MigrationReplacesTheTrigramIndex) {
    addPrompt("k1", 1, "一只猫在雪地里奔跑");
    dropSearchIndex();
    // The old index has the same name as the current one, and the rebuild command fills it from
    // tasks. Migration therefore cannot go by the table's existence alone.
    testutil::execSql(*db, R"sql(
CREATE VIRTUAL TABLE tasks_fts USING fts5(prompt, content='tasks', content_rowid='rowid',
    tokenize='trigram');
INSERT INTO tasks_fts(tasks_fts) VALUES('rebuild');
CREATE TRIGGER tasks_fts_insert AFTER INSERT ON tasks BEGIN
    INSERT INTO tasks_fts (rowid, prompt) VALUES (NEW.rowid, NEW.prompt);
END;
)sql");
    {
        auto conn = db->connect();
        ASSERT_TRUE(database::autoMigrate(conn));
        auto current = database::hasTaskSearch(conn);
        ASSERT_TRUE(current);
        EXPECT_TRUE(*current);
    }
    tasks = repository::NewTaskRepository(db);
    expectIndexMatchesTasks(*db, "replaced");
    // A trigram index cannot match fewer than three characters, so the searches for one and two
    // characters below could not be answered from the old one.
    addPrompt("k1", 2, "猫");
    expectIndexMatchesTasks(*db, "after insert");
    EXPECT_EQ(found("猫"), (Prompts{"猫", "一只猫在雪地里奔跑"}));
    EXPECT_EQ(found("雪地"), Prompts{"一只猫在雪地里奔跑"});
}

// A word in most prompts is paged by walking the key's newest tasks; the pages must be those of a
// plain sort by time, whichever order the tasks were created in, and with another key present
// (which takes the sorting path) the same.
TEST_F(TaskSearch, CommonWordPagesMatchTheTimeOrder) {
    std::vector<int> minutes(60);
    for (int i = 0; i < 60; ++i)
        minutes[i] = i;
    // Shuffled minutes make the order of insertion differ from the order of time, so a walk in row
    // order would give wrong pages.
    std::shuffle(minutes.begin(), minutes.end(), std::mt19937(7));
    std::vector<std::string> newestFirst;
    // Each sixth minute gets a prompt about a cat, which leaves 50 of the 60 matching.
    for (const int minute : minutes)
        addPrompt("k1", minute, (minute % 6 == 5 ? "cat " : "red fox ") + std::to_string(minute));
    for (int minute = 59; minute >= 0; --minute)
        if (minute % 6 != 5)
            newestFirst.push_back("red fox " + std::to_string(minute));
    const int total = int(newestFirst.size());

    struct Page {
        int offset, limit;
    };
    // The offsets probe the end of the 50 matches: 45 with a limit of 10 gives five, 49 gives one,
    // 50 gives none, and a limit of 100 gives all.
    const Page pages[] = {{0, 10}, {10, 10}, {40, 10}, {45, 10}, {49, 25}, {50, 10}, {0, 100}};
    for (const bool otherKey : {false, true}) {
        if (otherKey)
            addPrompt("k2", 100, "red fox of another key");
        for (const auto [offset, limit] : pages) {
            auto page = tasks->List("k1", "", "", limit, offset, "red fox");
            ASSERT_TRUE(page) << page.error().text;
            EXPECT_EQ(page->Total, total);
            std::vector<std::string> got;
            for (const auto& t : page->Tasks)
                got.push_back(t.Prompt);
            // Both bounds are clamped, so an offset at the end gives an empty range.
            const auto first = newestFirst.begin() + std::min(offset, total);
            const std::vector<std::string> want(
                first, first + std::min(limit, int(newestFirst.end() - first)));
            EXPECT_EQ(got, want) << "offset " << offset << " limit " << limit
                                 << (otherKey ? " with another key" : "");
            if (!page->Tasks.empty()) {
                EXPECT_TRUE(page->Tasks.front().Provider && page->Tasks.front().Model);
            }
        }
    }
}
