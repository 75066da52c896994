// The options column's decisions over real sessions of a files, a card and a camera source,
// the library's collections and the user presets: the originals picker, the develop card and
// chooser, the roll section for each kind of chosen album, the tiles and their selection.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "model/PresetStore.hpp"
#include "model/ProfessionalPreset.hpp"
#include "views/importsheet/ImportOptionsLogic.hpp"
#include "views/importsheet/ImportSheetTestRig.hpp"

namespace quorvel::testing {
namespace {

// Member order matters here: the options hold a raw pointer to the sheet, and the sheet one to the
// rig's model. Members are destroyed in reverse, so the options go first, then the sheet, then the
// rig.
struct OptionsRig {
    SheetRig rig;
    std::unique_ptr<ImportSheetLogic> sheet;
    ImportOptionsLogic options;

    // The source is put on the model before a sheet is attached to it, and the sheet has its model
    // before the options see it. The tests can therefore read the options as soon as the rig is
    // built, with no scan to wait for.
    explicit OptionsRig(ImportSource source) {
        rig.model->setImportSource(std::move(source));
        sheet = std::make_unique<ImportSheetLogic>();
        sheet->setModel(rig.model.get());
        options.setSheet(sheet.get());
    }
    // A files source without paths, for the tests where the kind of source plays no part.
    OptionsRig() : OptionsRig(ImportSource::files({})) {}
};

// Reads one key from each map in the list, in list order. QVariantMap::value gives an invalid
// variant for a missing key, so a misspelt key shows up as empty strings and not as a shorter
// list.
std::vector<std::string> field(const QVariantList& list, const char* key) {
    std::vector<std::string> values;
    for (const QVariant& entry : list) values.push_back(entry.toMap().value(QString::fromLatin1(key)).toString().toStdString());
    return values;
}

// Looks through the film tiles and the preset tiles together. A comparison with a one-element list
// therefore also proves that the other row has nothing selected.
std::vector<std::string> selectedTitles(const ImportOptionsLogic& options) {
    std::vector<std::string> titles;
    for (const QVariantList& list : {options.filmTiles(), options.presetTiles()}) {
        for (const QVariant& entry : list) {
            const QVariantMap tile = entry.toMap();
            if (tile.value(QStringLiteral("selected")).toBool()) titles.push_back(tile.value(QStringLiteral("title")).toString().toStdString());
        }
    }
    return titles;
}

// Index 0 is copying and index 1 is referencing in place. A files source starts at 1 and can be
// switched, while a card or camera is fixed at 0 with the picker disabled.
TEST(ImportOptionsLogic, OriginalsBySourceAndCopy) {
    const std::string card = "Copies into the library by capture date. The card stays untouched.";
    struct Case {
        const char* label;
        ImportSource source;
        // Without a value the source's own default is tested, and nothing is chosen on the picker.
        std::optional<int> choose;
        bool enabled;
        int index;
        std::string explanation;
        bool eject;
    };
    const std::vector<Case> cases = {
        {"files", ImportSource::files({"/tmp/a"}), std::nullopt, true, 1,
         "References originals in place. Keep their folder mounted when editing.", false},
        {"files, copy chosen", ImportSource::files({"/tmp/a"}), 0, true, 0,
         "Copies into the library by capture date. Source originals stay untouched.", false},
        {"card", ImportSource::card(CardVolume{"/media/CARD", "CARD", true}), std::nullopt, false, 0, card, true},
        {"card ignores in place", ImportSource::card(CardVolume{"/media/CARD", "CARD", true}), 1, false, 0, card, true},
        {"camera", ImportSource::camera(ConnectedCamera{"usb:001,004", "X-T5", {}, true, false, 0}), std::nullopt, false,
         0, card, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh rig for each case, so a choice made for one source cannot carry over into the
        // next.
        OptionsRig r(c.source);
        // The call is made even where the picker is disabled. In "card ignores in place" it passes
        // 1 and the index must still read 0, so the refusal has to sit in the logic and not just
        // in a greyed-out control.
        if (c.choose) r.options.chooseOriginals(*c.choose);
        EXPECT_EQ(r.options.originalsEnabled(), c.enabled);
        EXPECT_EQ(r.options.originalsIndex(), c.index);
        EXPECT_EQ(r.options.originalsExplanation().toStdString(), c.explanation);
        EXPECT_EQ(r.options.ejectShown(), c.eject);
    }
}

// The chooser is off and dimmed to 0.35 in just one of the four combinations, when an album is
// made and automatic looks are on. Turning either flag off gives it back at full opacity.
TEST(ImportOptionsLogic, DevelopCardAndChooser) {
    struct Case {
        bool makeProject, automaticLooks;
        DevelopState expected;
    };
    const std::vector<Case> cases = {
        {true, true, {true, true, true, false, 0.35}},
        {true, false, {true, false, false, true, 1.0}},
        {false, true, {false, true, true, true, 1.0}},
        {false, false, {false, false, false, true, 1.0}},
    };
    // One rig runs through the four rows, so the properties are also checked after a change of
    // flags and not just from a fresh start.
    OptionsRig r;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.makeProject) + " " + std::to_string(c.automaticLooks));
        r.sheet->setMakeProject(c.makeProject);
        r.sheet->setAutomaticLooks(c.automaticLooks);
        // The free function is checked first and the object's properties against the same row
        // after it. If just the properties fail, the fault is in how the object reads the sheet's
        // flags.
        EXPECT_EQ(developState(c.makeProject, c.automaticLooks), c.expected);
        EXPECT_EQ(r.options.cardShown(), c.expected.cardShown);
        EXPECT_EQ(r.options.cardTextShown(), c.expected.cardTextShown);
        EXPECT_EQ(r.options.cardAmberBorder(), c.expected.cardAmberBorder);
        EXPECT_EQ(r.options.chooserEnabled(), c.expected.chooserEnabled);
        EXPECT_DOUBLE_EQ(r.options.chooserOpacity(), c.expected.chooserOpacity);
    }
}

// The picker puts "New album / roll" at index 0, so a collection at position n in the catalog has
// index n + 1: Coast is first and gets 1, Empty is third and gets 3.
TEST(ImportOptionsLogic, RollSectionForTheChosenAlbum) {
    OptionsRig r;
    Catalog& catalog = r.rig.model->catalog();
    // The three albums differ in their description: a text, none, and an empty one. The last two
    // must stay distinct, because a missing description shows the placeholder and an empty one
    // shows nothing.
    const auto coast = catalog.createCollection("Coast", {}, std::string("Warm light"));
    const auto city = catalog.createCollection("City", {}, std::nullopt);
    const auto empty = catalog.createCollection("Empty", {}, std::string());
    EXPECT_EQ(field(r.options.destinations(), "title"), (std::vector<std::string>{"New album / roll", "Coast", "City", "Empty"}));
    EXPECT_EQ(field(r.options.destinations(), "id")[1], coast->id.text());
    struct Case {
        const char* label;
        std::optional<Uuid> album;
        std::string section, name, description;
        int index;
    };
    const std::vector<Case> cases = {
        {"new album", std::nullopt, "fields", "", "", 0},
        {"with a description", coast->id, "album", "Coast", "Warm light", 1},
        {"without one", city->id, "album", "City", ImportOptionsLogic::kNoDescription, 2},
        {"with an empty one", empty->id, "album", "Empty", "", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The choice goes in as a picker index but is kept on the sheet as an album id, which the
        // next line reads back.
        r.options.chooseDestination(c.index);
        EXPECT_EQ(r.sheet->existingAlbumID(), c.album);
        EXPECT_EQ(r.options.rollSection().toStdString(), c.section);
        EXPECT_EQ(r.options.albumName().toStdString(), c.name);
        EXPECT_EQ(r.options.albumDescription().toStdString(), c.description);
        EXPECT_EQ(r.options.destinationIndex(), c.index);
    }
    // Deleted elsewhere while chosen: neither the fields nor a name.
    r.options.chooseDestination(2);
    // The spy is created after the choice, so it counts signals from the catalog change alone.
    QSignalSpy changed(&r.options, &ImportOptionsLogic::changed);
    // Replaces the collections with a list that lacks City, the chosen one at index 2.
    catalog.setCollections({*coast, *empty});
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(r.options.rollSection(), "none");
    EXPECT_EQ(r.options.albumName(), "");
    // The index is -1 and not 0, since 0 would show "New album / roll" as if the user had picked
    // it.
    EXPECT_EQ(r.options.destinationIndex(), -1);
    EXPECT_EQ(field(r.options.destinations(), "title"), (std::vector<std::string>{"New album / roll", "Coast", "Empty"}));
}

TEST(ImportOptionsLogic, TilesAndTheirSelection) {
    OptionsRig r;
    PresetStore& presets = r.rig.model->presets();
    // Both user presets get the same recipe, so a selection matched by recipe would mark "Mine"
    // and "Yours" together. The checks below need exactly one, which forces matching by id.
    LookRecipe recipe;
    recipe.look = PhotoLook::honey;
    presets.add("Mine", recipe);
    const UserPreset second = presets.add("Yours", recipe);

    const auto films = field(r.options.filmTiles(), "title");
    ASSERT_EQ(films.size(), 24u) << "Natural and 23 films";
    EXPECT_EQ(films.front(), "Natural");
    EXPECT_EQ(films[1], "Cover");
    EXPECT_EQ(films[5], "Street Chrome");
    EXPECT_EQ(films.back(), "Corvane");
    const auto presetTitles = field(r.options.presetTiles(), "title");
    // User presets follow the built-in ones in the order they were added: 18 + 2 = 20 tiles, with
    // "Mine" at index 18 and "Yours" at 19.
    ASSERT_EQ(presetTitles.size(), ProfessionalPreset::all().size() + 2);
    EXPECT_EQ(ProfessionalPreset::all().size(), 18u);
    EXPECT_EQ(presetTitles.front(), ProfessionalPreset::all().front().name);
    EXPECT_EQ(presetTitles[presetTitles.size() - 2], "Mine");
    EXPECT_EQ(presetTitles.back(), "Yours");
    EXPECT_EQ(selectedTitles(r.options), std::vector<std::string>{"Natural"});

    // Every key maps back to its look.
    for (const QVariantList& list : {r.options.filmTiles(), r.options.presetTiles()}) {
        for (const std::string& key : field(list, "key")) {
            const auto look = importLookFromKey(key);
            // An assertion and not an expectation, because the next line dereferences the result.
            ASSERT_TRUE(look) << key;
            EXPECT_EQ(importLookKey(*look), key);
        }
    }
    EXPECT_EQ(importLookKey(ImportLook::film(PhotoLook::streetChrome)), "film:streetchrome");
    // An unknown film name and a malformed preset id both give no look, instead of falling back to
    // natural.
    EXPECT_FALSE(importLookFromKey("film:nothing"));
    EXPECT_FALSE(importLookFromKey("preset:not-a-uuid"));

    r.options.chooseLook(QStringLiteral("film:streetchrome"));
    EXPECT_EQ(r.sheet->session()->look(), ImportLook::natural()) << "the chooser is off while automatic looks run";
    r.sheet->setAutomaticLooks(false);
    // The same call as above now takes effect, because turning automatic looks off has enabled the
    // chooser.
    r.options.chooseLook(QStringLiteral("film:streetchrome"));
    EXPECT_EQ(selectedTitles(r.options), std::vector<std::string>{"Street Chrome"});
    r.options.chooseLook(QString::fromStdString("preset:" + second.id.text()));
    EXPECT_EQ(selectedTitles(r.options), std::vector<std::string>{"Yours"});
    presets.remove(second.id);
    EXPECT_TRUE(selectedTitles(r.options).empty()) << "a deleted preset leaves no tile selected";
    // Removing the preset does not reset the session's look. It goes on naming an id that the
    // store no longer holds, so code that resolves the look has to expect a failed lookup.
    EXPECT_EQ(r.sheet->session()->look(), ImportLook::preset(second.id));
}

}  // namespace
}  // namespace quorvel::testing
