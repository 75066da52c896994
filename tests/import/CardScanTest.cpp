/*
 * Checks which mounted volumes count as cards and how they are named, sorted and flagged as
 * removable. The mount points are real temporary folders, because the scan looks for DCIM on disk,
 * while the mount table, the volume labels and the sysfs tree are fakes, so the machine's own
 * devices play no part. The removable-disk rule is also tested by itself against the same fake
 * sysfs tree.
 */
#include "import/CardScan.hpp"
#include "import/devices/RemovableDisk.hpp"

#include "ImportTestSupport.hpp"
#include "support/TempFolder.hpp"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using testing::FakeMountTable;
using testing::FakeVolumeLabels;
using testing::TempFolder;

TEST(CardScanTest, CardsAreVisibleVolumesWithADcimFolderSortedByPlainOrder) {
    TempFolder sysfs;
    testing::buildFakeSysfs(sysfs.path());
    TempFolder volumes;

    // The last three fields are the expected result; name and isRemovable are not looked at when
    // isCard is false.
    struct Row {
        const char* label;
        std::string mountName;  // the mount point's name under `volumes`
        std::string device;
        std::string fsLabel;  // empty: none
        enum Dcim { none, directory, file } dcim;
        bool isCard;
        std::string name;
        bool isRemovable;
    };
    // Has a leading dash, a command substitution and quotes. It must come back unchanged as the
    // card's name, and the file y that its touch commands would create must not appear.
    const std::string hostile = "-card $(touch y) 'x'; touch y";
    const std::vector<Row> rows = {
        {"SD slot, FAT without a real label", "sd", "/dev/mmcblk0p1", "NO NAME", Row::directory, true, "NO NAME", true},
        {"USB stick flagged 0", "usb", "/dev/sda1", "EOS_DIGITAL", Row::directory, true, "EOS_DIGITAL", true},
        {"stick without DCIM", "stick", "/dev/sda1", "STICK", Row::none, false, "", false},
        {"stick with a file named DCIM", "stick2", "/dev/sda1", "STICK2", Row::file, false, "", false},
        {"SATA disk, no label", "Backup Disk", "/dev/sdb1", "", Row::directory, true, "Backup Disk", false},
        {"card reader flagged 1", "reader", "/dev/sdc1", "alpha", Row::directory, true, "alpha", true},
        {"loop device (disk image)", "image", "/dev/loop0", "Zulu", Row::directory, true, "Zulu", false},
        {"hostile mount point name, no label", hostile, "/dev/loop1", "", Row::directory, true, hostile, false},
        {"unknown device", "net", "server:/export", "", Row::directory, true, "net", false},
    };

    // The root volume is in the table and has a label, so its absence from the sorted names at the
    // end is a real result.
    std::vector<MountEntry> table = {{"/", "/dev/vda1", "ext4"}};
    std::map<std::string, std::string> labels = {{"/dev/vda1", "root"}};
    for (const Row& row : rows) {
        const fs::path mountPoint = volumes.path() / row.mountName;
        fs::create_directories(mountPoint);
        if (row.dcim == Row::directory) fs::create_directory(mountPoint / "DCIM");
        if (row.dcim == Row::file) testing::writeText(mountPoint / "DCIM", "not a folder");
        table.push_back({mountPoint, row.device, "vfat"});
        // Labels are keyed by device and three rows share /dev/sda1. Storing those of the rows
        // that are no cards would replace "EOS_DIGITAL" with "STICK2" and break the row for the
        // USB stick.
        if (!row.fsLabel.empty() && row.isCard) labels[row.device] = row.fsLabel;
    }
    FakeMountTable mounts;
    mounts.set(table);
    FakeVolumeLabels fakeLabels(labels);
    const std::vector<CardVolume> cards = scanCards({&mounts, &fakeLabels, sysfs.path()});

    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const fs::path mountPoint = volumes.path() / row.mountName;
        // Looked up by mount point, because cards come back sorted by name and not in the order of
        // the rows.
        auto it = std::find_if(cards.begin(), cards.end(), [&](const CardVolume& c) { return c.url == mountPoint; });
        // Stops the test on a mismatch, so the iterator is dereferenced below only when it points
        // at a card.
        ASSERT_EQ(it != cards.end(), row.isCard);
        if (!row.isCard) continue;
        EXPECT_EQ(it->name, row.name);
        EXPECT_EQ(it->isRemovable, row.isRemovable);
    }
    std::vector<std::string> names;
    for (const auto& card : cards) names.push_back(card.name);
    // Code point order: "-" < upper case < lower case; no card for "/".
    EXPECT_EQ(names, (std::vector<std::string>{hostile, "Backup Disk", "EOS_DIGITAL", "NO NAME", "Zulu", "alpha", "net"}));
    // A relative touch would create the file in the current folder.
    EXPECT_FALSE(fs::exists(fs::current_path() / "y"));
}

TEST(CardScanTest, TheRootVolumeIsNeverACard) {
    FakeMountTable mounts;
    mounts.set({{"/", "/dev/vda1", "ext4"}});
    FakeVolumeLabels labels(std::map<std::string, std::string>{{"/dev/vda1", "root"}});
    // Tests the rule on the single entry as well as through the whole scan, so a scan that merely
    // drops the root later would not pass.
    EXPECT_FALSE(cardVolume({"/", "/dev/vda1", "ext4"}, {&mounts, &labels, "/sys"}));
    EXPECT_TRUE(scanCards({&mounts, &labels, "/sys"}).empty());
}

TEST(CardScanTest, SortIsStableForEqualNames) {
    TempFolder volumes;
    std::vector<MountEntry> table;
    // The table order is b, a, c. The first two share a label and c has the label that sorts
    // first, so the result must be c, b, a; sorting ties by path would give c, a, b.
    for (const char* folder : {"b", "a", "c"}) {
        fs::create_directories(volumes / folder / "DCIM");
        table.push_back({volumes / folder, std::string("/dev/") + folder, "vfat"});
    }
    FakeMountTable mounts;
    mounts.set(table);
    FakeVolumeLabels labels(std::map<std::string, std::string>{{"/dev/b", "NO NAME"}, {"/dev/a", "NO NAME"}, {"/dev/c", "EOS_DIGITAL"}});
    // The sysfs root doesn't exist, which must not keep the volumes from being listed.
    const auto cards = scanCards({&mounts, &labels, "/nonexistent"});
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_EQ(cards[0].url, volumes / "c");
    EXPECT_EQ(cards[1].url, volumes / "b");
    EXPECT_EQ(cards[2].url, volumes / "a");
}

TEST(RemovableDiskTest, RemovableFlagOrUsbOrMmcBus) {
    TempFolder sysfs;
    testing::buildFakeSysfs(sysfs.path());
    // Partitions and whole disks are both accepted, as /dev/sda1 and /dev/sda show. A source that
    // is no /dev path, or a name such as ".." that would climb out of the sysfs folder, has to
    // give false.
    const struct {
        const char* device;
        bool removable;
    } cases[] = {
        {"/dev/mmcblk0p1", true}, {"/dev/sda1", true},   {"/dev/sda", true},   {"/dev/sdb1", false},
        {"/dev/sdc1", true},      {"/dev/loop0", false}, {"/dev/nvme0n1", false}, {"server:/export", false},
        {"/dev/..", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        EXPECT_EQ(isRemovableDisk(c.device, sysfs.path()), c.removable);
    }
}

}  // namespace
}  // namespace quorvel
