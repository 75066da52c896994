// The visible photo list: its sources, filter, sorts and one-entry cache, over a real catalog.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "AppModelFixture.hpp"
#include "appmodel/FilterMatch.hpp"
#include "appmodel/PhotoOrder.hpp"
#include "appmodel/VisibleList.hpp"

namespace quorvel::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Names = std::vector<std::string>;

class VisibleListTest : public AppModelTest {
protected:
    // GoogleTest builds a new fixture for each test, so the cache starts empty. Within a test it
    // carries over from one call to the next, which lets a stale entry show up as a wrong result.
    VisibleList list;

    // Reduces the visible photos to file names in list order, with repeated photos repeated, so
    // expectations can be written as plain names.
    Names names(const VisibleInputs& in) {
        Names out;
        for (const auto& p : list.visiblePhotos(*catalog, in)) out.push_back(p.filename);
        return out;
    }
    // Fields not set here keep their defaults, so the filter is the default one and `all` hides
    // rejects unless a test sets showRejected.
    static VisibleInputs inputs(LibrarySource source, LibrarySort sort = LibrarySort::captureDate, bool ascending = true) {
        VisibleInputs in;
        in.source = std::move(source);
        in.sort = sort;
        in.ascending = ascending;
        return in;
    }
    static VisibleInputs filtered(LibraryFilter filter, LibrarySource source = LibrarySource::all()) {
        VisibleInputs in = inputs(std::move(source));
        in.filter = std::move(filter);
        return in;
    }
};

TEST_F(VisibleListTest, EachSourceGivesItsPhotos) {
    const Uuid trip = Uuid::random(), home = Uuid::random();
    // Capture dates a day apart give a plain ascending order by name number.
    auto at = [](std::string name, int dayOfMonth, Uuid batch, std::string folder = "/Volumes/Card/DCIM/100TRIP") {
        // The import time is the same for each photo, so the order comes from the capture date
        // alone.
        CatalogPhoto p = photo(name, day(2025, 3, 3), batch);
        p.captureDate = day(2025, 1, dayOfMonth);
        p.path = folder + "/" + name;
        return p;
    };
    CatalogPhoto p1 = at("p1.jpg", 1, home);
    CatalogPhoto p2 = at("p2.jpg", 2, home);
    p2.flag = PhotoFlag::reject;
    CatalogPhoto p3 = at("p3.jpg", 3, home, "/Volumes/Card/DCIM/100TRIP/sub");
    p3.flag = PhotoFlag::pick;
    CatalogPhoto p4 = at("p4.jpg", 4, trip);
    p4.rating = 5;
    CatalogPhoto p5 = at("p5.jpg", 5, trip);
    p5.rating = 4;
    p5.recipe = editedRecipe();
    CatalogPhoto p6 = at("p6.jpg", 6, trip, "/Volumes/Card/DCIM/100TRIP/sub");
    p6.flag = PhotoFlag::reject;
    p6.rating = 5;
    // Two separate imports, one per batch. Only the second is marked as the last import, so that
    // source gives p4 to p6 and the roll `home` gives p1 to p3.
    add({p1, p2, p3});
    add({p4, p5, p6}, /*asLastImport*/ true);

    // This id is never added to the catalog, so the collection has a member without a photo. The
    // stored order p5, p2, p1 runs against the capture dates, so a sorted result would be noticed.
    const Uuid gone = Uuid::random();
    auto members = catalog->createCollection("Members", {p5.id, gone, p2.id, p1.id}, std::nullopt);
    ASSERT_TRUE(members);
    // Five stars match p4 and p6. p6 is also a reject, so this shows that a smart collection does
    // not hide rejects.
    LibraryFilter fives;
    fives.minimumRating = 5;
    auto smart = catalog->createSmartCollection("Fives", fives);
    ASSERT_TRUE(smart);

    struct Case {
        const char* label;
        VisibleInputs in;
        Names expected;
    };
    VisibleInputs allWithRejects = inputs(LibrarySource::all());
    allWithRejects.showRejected = true;
    // Rejects are hidden by `all` but kept by the last import, rolls, folders and collections. p3
    // and p6 lie in "sub", so the parent folder must leave them out. Unknown ids give an empty
    // list, not an error.
    const std::vector<Case> cases{
        {"all hides rejects", inputs(LibrarySource::all()), {"p1.jpg", "p3.jpg", "p4.jpg", "p5.jpg"}},
        {"all with rejects", allWithRejects, {"p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg", "p5.jpg", "p6.jpg"}},
        {"last import", inputs(LibrarySource::lastImport()), {"p4.jpg", "p5.jpg", "p6.jpg"}},
        {"picks", inputs(LibrarySource::picks()), {"p3.jpg"}},
        {"five stars, rejects included", inputs(LibrarySource::fiveStar()), {"p4.jpg", "p6.jpg"}},
        {"edited", inputs(LibrarySource::edited()), {"p5.jpg"}},
        {"rejected", inputs(LibrarySource::rejected()), {"p2.jpg", "p6.jpg"}},
        {"roll shows its rejects", inputs(LibrarySource::roll(home)), {"p1.jpg", "p2.jpg", "p3.jpg"}},
        {"unknown roll", inputs(LibrarySource::roll(Uuid::random())), {}},
        {"folder without subfolders", inputs(LibrarySource::folder("/Volumes/Card/DCIM/100TRIP")),
         {"p1.jpg", "p2.jpg", "p4.jpg", "p5.jpg"}},
        {"subfolder", inputs(LibrarySource::folder("/Volumes/Card/DCIM/100TRIP/sub")), {"p3.jpg", "p6.jpg"}},
        {"collection skips a removed member, keeps its order", inputs(LibrarySource::collection(members->id)),
         {"p5.jpg", "p2.jpg", "p1.jpg"}},
        {"collection no longer there", inputs(LibrarySource::collection(Uuid::random())), {}},
        {"smart collection", inputs(LibrarySource::smartCollection(smart->id)), {"p4.jpg", "p6.jpg"}},
        {"smart collection no longer there", inputs(LibrarySource::smartCollection(Uuid::random())), {}},
    };
    // The cases share one list, so inputs wrongly taken as equal to the previous case's would
    // return the previous names. The first two cases differ in showRejected alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_THAT(names(c.in), ElementsAreArray(c.expected));
    }

    // The shown collection deleted, then a member removed from the library: shorter lists,
    // no stale entry.
    const VisibleInputs shown = inputs(LibrarySource::collection(members->id));
    // The members were p5, gone, p2 and p1; without p2, and with no photo for `gone`, p5 and p1
    // remain in their stored order.
    catalog->removePhotos({p2.id}, false);
    EXPECT_THAT(names(shown), ElementsAre("p5.jpg", "p1.jpg"));
    // The inputs stay the same as in the call before, so the cached entry has to give way because
    // the catalog changed.
    catalog->setCollections({});
    EXPECT_THAT(names(shown), ElementsAre());
    EXPECT_TRUE(list.visibleIDs(*catalog, shown).indexMap.empty());
}

TEST_F(VisibleListTest, LastImportWithoutAnImportIsEmpty) {
    // Added without the last-import mark, so the library has a photo but no last import. The
    // source must then be empty and not fall back to the whole library.
    add({photo("a.jpg")});
    ASSERT_FALSE(catalog->lastImport());
    EXPECT_THAT(names(inputs(LibrarySource::lastImport())), ElementsAre());
    const auto& empty = list.visibleIDs(*catalog, inputs(LibrarySource::edited()));
    EXPECT_TRUE(empty.ids.empty());
    EXPECT_TRUE(empty.indexMap.empty());
}

TEST_F(VisibleListTest, SortsAreStableAndDescendingIsTheExactReverse) {
    const Date same = day(2025, 3, 3);
    // Passing std::nullopt for the capture date leaves the import time to decide the photo's
    // place.
    auto named = [&](std::string name, std::optional<Date> captured, Date imported, int rating = 0) {
        CatalogPhoto p = photo(name, imported);
        p.captureDate = captured;
        p.rating = rating;
        return p;
    };
    struct Case {
        const char* label;
        std::vector<CatalogPhoto> photos;
        LibrarySort sort;
        Names ascending;
    };
    // Ties are settled differently per sort. File names compare numbers by value, so 2, 3, 10, and
    // names equal but for case keep catalog order. Capture and import dates fall back to plain
    // name order, where "B" comes before "b". Rating falls back to the date and then to catalog
    // order, so r3tieA stays ahead of r3tieB.
    const std::vector<Case> cases{
        {"file names by number, case ignored",
         {named("IMG_10.jpg", same, same), named("img_3.jpg", same, same), named("IMG_2.jpg", same, same)},
         LibrarySort::filename, {"IMG_2.jpg", "img_3.jpg", "IMG_10.jpg"}},
        {"file names equal but for case keep catalog order",
         {named("b.jpg", same, same), named("B.jpg", same, same), named("a.jpg", same, same)},
         LibrarySort::filename, {"a.jpg", "b.jpg", "B.jpg"}},
        {"capture date ties by plain name order",
         {named("b.jpg", same, same), named("B.jpg", same, same)}, LibrarySort::captureDate, {"B.jpg", "b.jpg"}},
        {"no capture date sorts by import time",
         {named("late.jpg", day(2025, 3, 5), same), named("none.jpg", std::nullopt, day(2025, 3, 4)),
          named("early.jpg", day(2025, 3, 1), same)},
         LibrarySort::captureDate, {"early.jpg", "none.jpg", "late.jpg"}},
        {"import date then name",
         {named("z.jpg", same, day(2025, 3, 4)), named("y.jpg", same, day(2025, 3, 4)), named("x.jpg", same, day(2025, 3, 5))},
         LibrarySort::importDate, {"y.jpg", "z.jpg", "x.jpg"}},
        {"rating, then date, then catalog order",
         {named("r3late.jpg", day(2025, 3, 5), same, 3), named("r3tieA.jpg", day(2025, 3, 2), same, 3),
          named("r3tieB.jpg", day(2025, 3, 2), same, 3), named("r1.jpg", day(2025, 3, 9), same, 1)},
         LibrarySort::rating, {"r1.jpg", "r3tieA.jpg", "r3tieB.jpg", "r3late.jpg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Empties the catalog between cases. The ids are gathered into a set of their own first,
        // so the photo list is not being walked while photos are removed.
        catalog->removePhotos([&] {
            std::unordered_set<Uuid> ids;
            for (const auto& p : catalog->photos()) ids.insert(p.id);
            return ids;
        }(), false);
        // The order in the table becomes the catalog order, which the tie cases depend on.
        add(c.photos);
        EXPECT_THAT(names(inputs(LibrarySource::all(), c.sort, true)), ElementsAreArray(c.ascending));
        // Ties are reversed too. For a, b, B the descending list is B, b, a; a stable sort with
        // the comparison turned round would keep the tie and give b, B, a.
        Names reversed(c.ascending.rbegin(), c.ascending.rend());
        EXPECT_THAT(names(inputs(LibrarySource::all(), c.sort, false)), ElementsAreArray(reversed));
    }
}

TEST_F(VisibleListTest, CollectionKeepsItsOrderOnlyByCaptureDateWithoutFilter) {
    // Import and capture dates both rise from A to C, so the stored order C, A, B, A can't come
    // from a sort by either date.
    CatalogPhoto a = photo("A.jpg", day(2025, 3, 1)), b = photo("B.jpg", day(2025, 3, 2)), c = photo("C.jpg", day(2025, 3, 3));
    a.captureDate = day(2025, 1, 1);
    b.captureDate = day(2025, 1, 2);
    c.captureDate = day(2025, 1, 3);
    a.rating = b.rating = c.rating = 2;
    add({a, b, c});
    auto collection = catalog->createCollection("Trip", {c.id, a.id, b.id, a.id}, std::nullopt);
    ASSERT_TRUE(collection);
    const LibrarySource source = LibrarySource::collection(collection->id);

    // The direction has no effect while the stored order is in use.
    for (bool ascending : {true, false}) {
        SCOPED_TRACE(ascending ? "ascending" : "descending");
        EXPECT_THAT(names(inputs(source, LibrarySort::captureDate, ascending)),
                    ElementsAre("C.jpg", "A.jpg", "B.jpg", "A.jpg"));
        const auto& visible = list.visibleIDs(*catalog, inputs(source, LibrarySort::captureDate, ascending));
        EXPECT_EQ(visible.indexMap.at(a.id), 3u);  // a repeated id maps to its last position
        EXPECT_EQ(visible.indexMap.at(c.id), 0u);
    }
    // Another sort gives up the stored order, but the repeated member still appears twice.
    EXPECT_THAT(names(inputs(source, LibrarySort::importDate, true)), ElementsAre("A.jpg", "A.jpg", "B.jpg", "C.jpg"));
    // All three photos have rating 2 and pass, so the filter removes nothing. Its presence alone
    // switches to sorting by capture date, here descending.
    LibraryFilter anyRating;
    anyRating.minimumRating = 1;
    VisibleInputs withFilter = filtered(anyRating, source);
    withFilter.ascending = false;
    EXPECT_THAT(names(withFilter), ElementsAre("C.jpg", "B.jpg", "A.jpg", "A.jpg"));
}

TEST_F(VisibleListTest, FilterMatchesItsFieldsAndCanonicalForms) {
    CatalogPhoto look = photo("one.jpg");
    look.recipe.look = PhotoLook::tealNight;
    CatalogPhoto keyword = photo("two.jpg");
    keyword.keywords = {"Sea", "Teal"};
    CatalogPhoto copy = photo("three.jpg");
    copy.copyName = "my teal copy";
    // The literal is split into its base letter and combining mark, so the name is stored in
    // decomposed form and the composed search text below has different bytes.
    CatalogPhoto decomposed = photo("cafe\xCC\x81.jpg");  // e + combining acute
    CatalogPhoto camera = photo("four.dng");
    camera.format = CaptureFormat::bayerRAW;
    camera.info.make = "NIKON CORPORATION";
    camera.info.model = "NIKON Z 6";
    camera.info.lens = "NIKKOR Z 24-70mm";
    camera.rating = 3;
    CatalogPhoto spaced = photo("with space.jpg");
    spaced.format = CaptureFormat::proRAW;
    spaced.rating = 5;
    CatalogPhoto plain = photo("plain.jpg");
    plain.rating = 2;
    add({look, keyword, copy, decomposed, camera, spaced, plain});

    auto text = [](std::string t) {
        LibraryFilter f;
        f.text = std::move(t);
        return f;
    };
    LibraryFilter rating3;
    rating3.minimumRating = 3;
    LibraryFilter raw;
    raw.rawOnly = true;
    struct Case {
        const char* label;
        LibraryFilter filter;
        Names expected;
    };
    // Text is searched in the file name, look, keywords, copy name, camera and lens. The bytes of
    // the decomposed name begin with "cafe", so a plain byte search would find it; the empty
    // result requires comparing whole characters.
    const std::vector<Case> cases{
        {"lower case", text("teal"), {"one.jpg", "two.jpg", "three.jpg"}},
        {"upper case", text("TEAL"), {"one.jpg", "two.jpg", "three.jpg"}},
        {"composed finds decomposed", text("caf\xC3\xA9"), {"cafe\xCC\x81.jpg"}},
        {"accent is significant", text("cafe"), {}},
        {"camera", text("z 6"), {"four.dng"}},
        {"lens", text("nikkor"), {"four.dng"}},
        // The space is in the name, the look "Teal Night", the copy's name and the camera.
        {"spaces only, not trimmed", text(" "), {"with space.jpg", "one.jpg", "three.jpg", "four.dng"}},
        {"minimum rating", rating3, {"four.dng", "with space.jpg"}},
        {"raw only keeps both raw formats", raw, {"four.dng", "with space.jpg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        VisibleInputs in = filtered(c.filter);
        in.sort = LibrarySort::importDate;  // equal import times: plain name order
        Names expected = c.expected;
        // Puts the expected names in the same order as the list's tie-break, so the table can name
        // them in whatever order reads best.
        std::stable_sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) { return plainLess(a, b); });
        EXPECT_THAT(names(in), ElementsAreArray(expected));
    }
}

TEST_F(VisibleListTest, RecipeChangesRecomputeOnlyListsThatReadRecipes) {
    CatalogPhoto p = photo("a.jpg");
    add({p, photo("b.jpg")});
    LibraryFilter withText;
    withText.text = "a";
    LibraryFilter unedited;
    unedited.uneditedOnly = true;
    LibraryFilter rating;
    rating.minimumRating = 1;
    auto smartText = catalog->createSmartCollection("Text", withText);
    auto smartRating = catalog->createSmartCollection("Rated", rating);
    ASSERT_TRUE(smartText && smartRating);

    struct Case {
        const char* label;
        VisibleInputs in;
        bool recomputes;
    };
    // Filter text reads recipes because it also searches the name of the look, so a recipe change
    // can alter the matches. A rating filter does not, whether used directly or through a smart
    // collection.
    const std::vector<Case> cases{
        {"all, default filter", inputs(LibrarySource::all()), false},
        {"picks", inputs(LibrarySource::picks()), false},
        {"edited", inputs(LibrarySource::edited()), true},
        {"filter text", filtered(withText), true},
        {"unedited only", filtered(unedited), true},
        {"smart collection with text", inputs(LibrarySource::smartCollection(smartText->id)), true},
        {"smart collection by rating", inputs(LibrarySource::smartCollection(smartRating->id)), false},
    };
    // Grows by 0.1 before each use, 0.2 for the first case, so setRecipes brings a new exposure
    // every time and is never a repeat of the previous recipe.
    double exposure = 0.1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A new list per case starts its count at zero. The second identical call must come from
        // the cache and leave the count at 1.
        VisibleList fresh;
        fresh.visibleIDs(*catalog, c.in);
        fresh.visibleIDs(*catalog, c.in);
        EXPECT_EQ(fresh.computations(), 1);
        catalog->setRecipes({{p.id, editedRecipe(exposure += 0.1)}});
        fresh.visibleIDs(*catalog, c.in);
        EXPECT_EQ(fresh.computations(), c.recomputes ? 2 : 1);
    }

    // showRejected is part of the key only for `all`.
    VisibleInputs roll = inputs(LibrarySource::roll(Uuid{}));
    // `list` has not been used in this test yet, so this is its first computation, and switching
    // showRejected for a roll must not add another.
    list.visibleIDs(*catalog, roll);
    roll.showRejected = true;
    list.visibleIDs(*catalog, roll);
    EXPECT_EQ(list.computations(), 1);
    VisibleInputs all = inputs(LibrarySource::all());
    list.visibleIDs(*catalog, all);
    all.showRejected = true;
    list.visibleIDs(*catalog, all);
    // One computation for the roll and one for each showRejected value of `all`.
    EXPECT_EQ(list.computations(), 3);
}

TEST(PhotoOrderTest, PlainOrdersAndTitles) {
    // Plain order goes by character code, so upper case comes before lower case.
    EXPECT_TRUE(plainLess("B.jpg", "a.jpg"));
    // Equal date and name must give false both ways, as sorting needs a strict order.
    EXPECT_FALSE(lessByDateThenName(Date(1), "a", Date(1), "a"));
    EXPECT_TRUE(lessByDateThenName(Date(1), "z", Date(2), "a"));
    // Canonically equal names are not ordered either way.
    EXPECT_FALSE(plainLess("e\xCC\x81", "\xC3\xA9"));
    EXPECT_FALSE(plainLess("\xC3\xA9", "e\xCC\x81"));

    std::vector<std::pair<Uuid, double>> scores{{Uuid::random(), 0.5}, {Uuid::random(), 0.9}, {Uuid::random(), 0.5}};
    // The ids are saved before sorting because the pairs are reordered in place. They show that
    // the two equal scores of 0.5 keep their original order.
    const auto first = scores[0].first, third = scores[2].first;
    sortPairsByScoreDescending(scores);
    EXPECT_EQ(scores[0].second, 0.9);
    EXPECT_EQ(scores[1].first, first);
    EXPECT_EQ(scores[2].first, third);

    EXPECT_EQ(LibrarySource::folder("/Volumes/Card/Trip").title(), "Trip");
    // The source holds just the id, so the title is a general word and not the collection's name.
    EXPECT_EQ(LibrarySource::collection(Uuid::random()).title(), "Collection");
    EXPECT_EQ(LibrarySource::all().title(), "All Photos");
    // Paths are compared as written, so a trailing slash makes another source. On the next line
    // the kind separates two sources with the same id.
    EXPECT_NE(LibrarySource::folder("/a"), LibrarySource::folder("/a/"));
    EXPECT_NE(LibrarySource::roll(Uuid{}), LibrarySource::collection(Uuid{}));
    // Each sort must survive the trip to its raw value and back.
    for (LibrarySort sort : allLibrarySorts()) EXPECT_EQ(librarySortFromRaw(rawValue(sort)), sort);
    // Text that is not a raw value gives no sort rather than a default.
    EXPECT_FALSE(librarySortFromRaw("Rating"));
}

}  // namespace
}  // namespace quorvel::testing
