// Every file the game reads has a ceiling: a bigger one is damaged and is never read whole.
// 64 GiB sparse files take no disk, but reading one whole took the memory or ended the
// program with bad_alloc.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "engine/asset/FileUtils.h"
#include "engine/asset/SpriteFrameCache.h"
#include "engine/asset/UserDefault.h"
#include "game/persist/DataSaveManager.h"
#include "game/text/StringUtil.h"
#include "tests/files_clock/FilesClockSupport.h"

using eng::FileUtils;
using namespace files_clock;
using Status = FileUtils::ReadStatus;

TEST(FileLimits, AFileOverItsCeilingIsRefusedUnread) {
    TempDir dir;
    const std::size_t limit = 1000;
    writeBytes(dir.file("at"), std::vector<std::uint8_t>(limit, 7));
    writeBytes(dir.file("over"), std::vector<std::uint8_t>(limit + 1, 7));
    ASSERT_TRUE(makeSparse(dir.file("huge"), k64GiB));
    fs::create_directories(dir.file("folder"));
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0644), 0);  // no writer: a read would block
    struct Case {
        const char* name;
        Status status;
        std::size_t size;
    };
    const Case cases[] = {{"at", Status::ok, limit},       {"over", Status::tooLarge, 0},
                          {"huge", Status::tooLarge, 0},   {"folder", Status::unreadable, 0},
                          {"fifo", Status::unreadable, 0}, {"absent", Status::missing, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bytes{1, 2, 3};
        EXPECT_EQ(FileUtils::readFile(dir.file(c.name), limit, bytes), c.status);
        EXPECT_EQ(bytes.size(), c.size);
        bool ok = true;
        EXPECT_EQ(FileUtils::readFile(dir.file(c.name), &ok, limit).size(), c.size);
        EXPECT_EQ(ok, c.status == Status::ok);
    }
    // With no ceiling given, the largest kind's ceiling still holds.
    bool ok = true;
    EXPECT_TRUE(FileUtils::readFile(dir.file("huge"), &ok).empty());
    EXPECT_FALSE(ok);
}

// The kinds of file the game reads, each with a 64 GiB file in its place.
class HugeFiles : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = FileUtils::getInstance()->getSearchPaths();
        eng::UserDefault::destroyInstance();
        FileUtils::getInstance()->setWritablePath(writable_.path());
    }
    void TearDown() override {
        eng::UserDefault::destroyInstance();
        FileUtils::getInstance()->setSearchPaths(saved_);
        FileUtils::getInstance()->setWritablePath("");
    }
    TempDir writable_, assets_;
    std::vector<std::string> saved_;
};

TEST_F(HugeFiles, TheStoreSetsAHugeValueFileAsideAndStartsAfresh) {
    const std::string path = writable_.file(tc::DataSaveManager::kIntFile);
    ASSERT_TRUE(makeSparse(path, k64GiB));
    tc::DataSaveManager store(writable_.path());
    store.load();
    EXPECT_EQ(store.getInt(1, -1), -1);
    // Moved aside whole for a person to look at, not copied.
    EXPECT_EQ(fs::file_size(path + ".damaged"), k64GiB);
    store.saveInt(1, 12);
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(fs::file_size(path), 16u);
    tc::DataSaveManager again(writable_.path());
    EXPECT_TRUE(again.load());
    EXPECT_EQ(again.getInt(1, -1), 12);

    // A huge commit record: taken as damaged, the values still load.
    ASSERT_TRUE(makeSparse(writable_.file(tc::DataSaveManager::kCommitFile), k64GiB));
    tc::DataSaveManager third(writable_.path());
    EXPECT_TRUE(third.load());
    EXPECT_EQ(third.getInt(1, -1), 12);
    EXPECT_TRUE(third.flush());
}

TEST_F(HugeFiles, StoredSettingsSetAHugeFileAside) {
    const std::string path = writable_.file(eng::UserDefault::kFileName);
    ASSERT_TRUE(makeSparse(path, k64GiB));
    eng::UserDefault* settings = eng::UserDefault::getInstance();
    EXPECT_EQ(settings->getIntegerForKey("POLICY_VER", -5), -5);
    settings->setIntegerForKey("POLICY_VER", 3);
    settings->flush();
    EXPECT_EQ(fs::file_size(path + ".damaged"), k64GiB);
    EXPECT_LT(fs::file_size(path), 100u);
    eng::UserDefault::destroyInstance();
    EXPECT_EQ(eng::UserDefault::getInstance()->getIntegerForKey("POLICY_VER", -5), 3);
}

TEST_F(HugeFiles, AHugeTextTableFallsBackToEnglishAndAHugeAtlasLoadsNothing) {
    FileUtils::getInstance()->setSearchPaths({assets_.path(), TC_TEST_ASSET_DIR});
    ASSERT_TRUE(makeSparse(assets_.file("txt/de.txt"), k64GiB));
    tc::StringUtil* texts = tc::StringUtil::Instance();
    ASSERT_TRUE(texts->loadTxt("en"));
    const std::optional<std::string> english = texts->getText("QUIT_GAME");
    ASSERT_TRUE(english);
    EXPECT_TRUE(texts->loadTxt("de"));
    EXPECT_EQ(texts->getText("QUIT_GAME"), english);

    ASSERT_TRUE(makeSparse(assets_.file("huge.plist"), k64GiB));
    EXPECT_FALSE(eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("huge.plist"));
}
