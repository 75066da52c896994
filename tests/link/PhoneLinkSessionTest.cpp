// Whole phone conversations against the real server (see PhoneLinkSessionFixture.hpp).
#include "PhoneLinkSessionFixture.hpp"

namespace quorvel {
namespace {

// One complete conversation in protocol order: hello, have, put, recipe, verify, bye. The script
// runs on the phone thread and only gathers replies; converse joins that thread before returning,
// so the checks further down read them without a lock.
TEST_F(PhoneLinkSessionTest, FullSessionFilesTheOriginalAndReportsEachStep) {
    startServer();
    const auto heldA = heldPhoto("a.dng", "first original");
    const auto heldB = heldPhoto("b.dng", "second original");
    const std::string dng = dngBytes();
    // 1024 x 768 pixels at two bytes each are 1,572,864 bytes, exactly 1536 x 1024. The assertion
    // keeps the put from quietly shrinking to a small transfer.
    ASSERT_GE(dng.size(), std::size_t{1536 * 1024});
    const auto put = photoOf(dng);
    // These two supply only an id, digest and byte count for the have message. Their bytes are
    // never sent, so they stay missing on the computer to the end.
    const auto other1 = photoOf("not sent 1").item;
    const auto other2 = photoOf("not sent 2").item;
    // photoOf dates the put's own edit 60 s after the capture and this one is dated 120 s after
    // it, so it counts as the newer edit and must replace the first.
    RAWHandoffRecipe newer{uneditedLookRecipe(), kCaptured + 120'000, "Test Phone"};
    newer.recipe.exposure = 0.5;

    std::vector<PhoneLinkMessage> replies;
    // The status line ends in a time text taken somewhere during the conversation. The clock may
    // move on meanwhile, so the text for the time before or after is accepted.
    const auto before = Date::now();
    converse([&] {
        auto& client = phone();
        client.send(PhoneLinkMessage::hello("Test Phone"));
        replies.push_back(client.receive());
        // Five items are offered and two are held, which leaves three expected. That is where the
        // "1 of 3" in the activity line comes from, although just one of the three is sent.
        client.send(PhoneLinkMessage::have({heldA, put.item, other1, heldB, other2}));
        replies.push_back(client.receive());
        sendPut(client, put, dng);
        replies.push_back(client.receive());
        client.send(PhoneLinkMessage::recipe(put.item.id, newer));
        replies.push_back(client.receive());
        client.send(PhoneLinkMessage::verify({heldA, put.item, heldB}));
        replies.push_back(client.receive());
        client.send(PhoneLinkMessage::bye());
        EXPECT_TRUE(endedByComputer(client));
    });
    const auto after = Date::now();

    ASSERT_EQ(replies.size(), 5u);
    EXPECT_EQ(replies[0], PhoneLinkMessage::welcome("Test Computer", server->macID()));
    // The reply names the held photos in the order the phone asked about them and leaves the
    // missing ones out.
    EXPECT_EQ(replies[1], PhoneLinkMessage::haveReply({heldA.id, heldB.id}));
    EXPECT_EQ(replies[2], PhoneLinkMessage::stored(put.item.id, put.item.sha256));
    EXPECT_EQ(replies[3], PhoneLinkMessage::ok());
    // The photo put a moment ago is verified along with the two older ones, in the order of the
    // question.
    EXPECT_EQ(replies[4], PhoneLinkMessage::verified({heldA.id, put.item.id, heldB.id}));

    EXPECT_TRUE(contains(activities, "Receiving from Test Phone…"));
    EXPECT_TRUE(contains(activities, "Receiving 1 of 3 from Test Phone…"));
    EXPECT_TRUE(contains(activities, "Checking originals for Test Phone…"));
    EXPECT_EQ(server->activity(), std::nullopt);
    const std::string prefix = "Received 1 from Test Phone · ";
    ASSERT_TRUE(server->status());
    EXPECT_TRUE(*server->status() == prefix + phoneLinkTimeText(before) ||
                *server->status() == prefix + phoneLinkTimeText(after))
        << *server->status();
    EXPECT_EQ(server->lastDevice(), "Test Phone");
    // Photos that were held beforehand are not counted, only the one that arrived over the link.
    EXPECT_EQ(server->receivedThisSession(), 1);

    // The name is built from the capture time, 2025-07-03 14:05:09, in the zone the fixture fixed
    // to UTC. In another zone both the folder and the digits could differ.
    const std::string filed = kDayFolder + "Quorvel_20250703_140509.dng";
    EXPECT_EQ(filesUnder("Originals"), std::set<std::string>{filed});
    EXPECT_EQ(testing::readText(library / filed), dng);
    // filesUnder also returns an empty set for a folder that does not exist, so this says no
    // partial file is left, not that the folder is there.
    EXPECT_TRUE(filesUnder(".incoming").empty());
    const auto photo = catalog->photo(put.item.id);
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->path, (library / filed).string());
    EXPECT_EQ(photo->filename, "Quorvel_20250703_140509.dng");
    EXPECT_TRUE(photo->isManaged);
    EXPECT_EQ(photo->fileSize, put.item.byteCount);
    EXPECT_EQ(photo->format, CaptureFormat::bayerRAW);
    EXPECT_EQ(photo->captureDate, put.capturedDate());
    // No size in the put: the file's own.
    EXPECT_EQ(photo->pixelWidth, 1024);
    EXPECT_EQ(photo->pixelHeight, 768);
    EXPECT_EQ(photo->syncSHA256, put.item.sha256);
    // The newer recipe was taken.
    EXPECT_EQ(photo->recipe, newer.recipe);
    EXPECT_EQ(photo->syncRecipeAt, newer.modifiedAt);
    EXPECT_EQ(catalog->lastImport(), photo->importBatch);
    // The same id is announced twice: once when the put is filed and once when the newer recipe is
    // taken.
    EXPECT_EQ(changed, (std::vector<Uuid>{put.item.id, put.item.id}));
    // Saved before stored was answered.
    EXPECT_FALSE(catalog->isDirty());
}

// The rows share one server and one clock and run in order. The three wrong-code rows depend on
// that order, so a row cannot be moved or inserted among them without recalculating the clock.
TEST_F(PhoneLinkSessionTest, GreetingsAndBrokenConversationsSetTheStatusLine) {
    startServer();
    struct Row {
        const char* label;
        std::function<void(PhoneLinkSessionTest&)> script;
        // Empty means the row must leave the status line cleared, as the loop sets it before each
        // conversation.
        std::optional<std::string> status;
        // Empty means no device is recorded, so the name "Earlier Phone" set by the loop must
        // survive.
        std::optional<std::string> lastDevice;
    };
    const std::string update = "Update Quorvel on your iPhone and your Mac to the same version.";
    const std::vector<Row> rows{
        {"another pairing code",
         [](PhoneLinkSessionTest& test) {
             // With the wrong code connecting itself throws, before the fixture stores a client.
             // The line appears at clock 1000, the fixture's starting value.
             EXPECT_THROW(test.phone("ABCD-EFGH-JKMN-PQ23"), PhoneLinkError);
         },
         "A device tried to connect with the wrong code.", std::nullopt},
        {"another pairing code again within the minute",
         [](PhoneLinkSessionTest& test) {
             // The clock moves from 1000 to 1059, 59 s after the line was shown, so this attempt
             // stays silent.
             test.clockNow = test.clockNow + 59;
             EXPECT_THROW(test.phone("ABCD-EFGH-JKMN-PQ23"), PhoneLinkError);
         },
         std::nullopt, std::nullopt},
        {"another pairing code a minute after the line",
         [](PhoneLinkSessionTest& test) {
             // The clock reaches 1060, a full minute after the line at 1000. The silent attempt at
             // 1059 therefore did not restart the pause; if it had, no line would appear here.
             test.clockNow = test.clockNow + 1;
             EXPECT_THROW(test.phone("ABCD-EFGH-JKMN-PQ23"), PhoneLinkError);
         },
         "A device tried to connect with the wrong code.", std::nullopt},
        // Strangers that never finish a handshake change nothing on screen.
        {"a silent TCP client",
         [](PhoneLinkSessionTest& test) {
             // The client sends nothing and blocks in read until the computer closes. The fixture
             // limits a handshake to 1 s, so this ends well within the 20 s given to a
             // conversation.
             const int fd = plainConnect(*test.server->port());
             char byte;
             EXPECT_LE(::read(fd, &byte, 1), 0);  // the computer gives up after its time-out
             ::close(fd);
         },
         std::nullopt, std::nullopt},
        {"a port scan",
         [](PhoneLinkSessionTest& test) { ::close(plainConnect(*test.server->port())); },
         std::nullopt, std::nullopt},
        {"an HTTP request",
         [](PhoneLinkSessionTest& test) {
             const int fd = plainConnect(*test.server->port());
             const std::string_view request = "GET / HTTP/1.1\r\nHost: computer\r\n\r\n";
             EXPECT_EQ(::write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
             char byte;
             // Zero means the stream was closed and a negative value that it was reset. Either way
             // the request gets no answer byte.
             EXPECT_LE(::read(fd, &byte, 1), 0);
             ::close(fd);
         },
         std::nullopt, std::nullopt},
        {"version 2",
         [&](PhoneLinkSessionTest& test) {
             auto& client = test.phone();
             // The second argument replaces the protocol version in the greeting. The phone is
             // told to update and the session ends, with neither its name recorded nor a status
             // line set.
             client.send(PhoneLinkMessage::hello("Test Phone", 2));
             EXPECT_EQ(client.receive(), PhoneLinkMessage::failure(update));
             EXPECT_TRUE(endedByComputer(client));
         },
         std::nullopt, std::nullopt},
        {"no version",
         [&](PhoneLinkSessionTest& test) {
             auto& client = test.phone();
             // A raw frame is needed to leave the version out of the message. A missing version is
             // treated like a different one and gets the same failure text.
             client.sendFrame(R"({"kind":"hello","deviceName":"Test Phone"})");
             EXPECT_EQ(client.receive(), PhoneLinkMessage::failure(update));
         },
         std::nullopt, std::nullopt},
        {"a message before hello",
         [](PhoneLinkSessionTest& test) {
             auto& client = test.phone();
             // The session ends without a reply. No greeting has given a name yet, so the status
             // line says "iPhone" and no last device is recorded.
             client.send(PhoneLinkMessage::have({}));
             EXPECT_TRUE(endedByComputer(client));
         },
         "iPhone disconnected. It will continue next time.", std::nullopt},
        {"no device name, then a second hello",
         [](PhoneLinkSessionTest& test) {
             auto& client = test.phone();
             // Version 1 without a name is still welcomed. The name falls back to "iPhone", which
             // is then recorded as the last device, unlike in the row above.
             client.sendFrame(R"({"kind":"hello","version":1})");
             EXPECT_EQ(client.receive().kind, Kind::welcome);
             // A greeting is accepted once per session; the second one ends it.
             client.send(PhoneLinkMessage::hello("Test Phone"));
             EXPECT_TRUE(endedByComputer(client));
         },
         "iPhone disconnected. It will continue next time.", "iPhone"},
        {"a welcome from the phone",
         [](PhoneLinkSessionTest& test) {
             auto& client = test.phone();
             client.send(PhoneLinkMessage::hello("Test Phone"));
             EXPECT_EQ(client.receive().kind, Kind::welcome);
             // A welcome is the computer's message, so one coming from the phone breaks the
             // conversation even after a good greeting.
             client.send(PhoneLinkMessage::welcome("Phone", "X"));
             EXPECT_TRUE(endedByComputer(client));
         },
         "Test Phone disconnected. It will continue next time.", "Test Phone"},
        {"bye after nothing stored",
         [](PhoneLinkSessionTest& test) {
             auto& client = test.phone();
             client.send(PhoneLinkMessage::hello("Test Phone"));
             EXPECT_EQ(client.receive().kind, Kind::welcome);
             // A proper bye leaves no "disconnected" line, and with nothing stored there is no
             // "Received" line either. The greeting alone has already set the last device.
             client.send(PhoneLinkMessage::bye());
             EXPECT_TRUE(endedByComputer(client));
         },
         std::nullopt, "Test Phone"},
        {"the phone hangs up",
         [](PhoneLinkSessionTest& test) {
             auto& client = test.phone();
             client.send(PhoneLinkMessage::hello("Test Phone"));
             EXPECT_EQ(client.receive().kind, Kind::welcome);
             client.cancel();
         },
         "Test Phone disconnected. It will continue next time.", "Test Phone"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        // Published fields as a previous conversation left them.
        server->setStatus(std::nullopt);
        server->setActivity(std::nullopt);
        server->setLastDevice("Earlier Phone");
        int changes = 0;
        // Connected after the three setters above, so their own change signals are not counted.
        auto counting = server->didChange.connect([&] { ++changes; });
        converse([&] { row.script(*this); });
        EXPECT_EQ(server->status(), row.status);
        EXPECT_EQ(server->lastDevice(), row.lastDevice.value_or("Earlier Phone"));
        EXPECT_EQ(server->activity(), std::nullopt);
        // For a row that must leave no trace, equal end values are not enough: a line that
        // appeared briefly and was cleared again would show up here as a change.
        if (!row.status && !row.lastDevice) {
            EXPECT_EQ(changes, 0);
        }
    }
}

// Each row alters one put and sends it in a session of its own. Three outcomes are possible: a
// failure reply, a stored reply, or a session that ends without a reply.
TEST_F(PhoneLinkSessionTest, EachPutIsFiledAnsweredOrEndsTheSession) {
    startServer();
    const std::string jpeg = jpegBytes();
    const std::string damaged = "damaged " + jpeg;
    const std::string png = text(testing::makePng(40, 30));
    const auto pngItem = photoOf(png, "png").item;
    // The digest is the right one apart from the case of its letters, so the row shows that the
    // spelling itself is refused.
    std::string upper = photoOf(jpeg).item.sha256;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    struct Row {
        const char* label;
        std::function<void(PhoneLinkPhoto&)> change;
        // Sent after the put; less than the byte count to cut the connection.
        std::optional<std::string> bytes;
        // A reply, or none when the session ends.
        std::optional<std::string> failure;
        bool stored = false;
        // The file in the day folder when stored.
        const char* filed = nullptr;
    };
    // The first five rows carry no bytes: the put message alone must end the session. The dates
    // sit just past the limits: 253,402,300,800,000 ms is the first instant of the year 10000, and
    // -62,135,596,801,000 ms is one second before the year 1. The damaged row raises the byte
    // count by the 8 added bytes, so everything is received and only the digest fails.
    const std::vector<Row> rows{
        {"upper-case digest", [&](PhoneLinkPhoto& p) { p.item.sha256 = upper; }, {}, {}},
        {"byte count 0", [](PhoneLinkPhoto& p) { p.item.byteCount = 0; }, {}, {}},
        {"byte count 2^32", [](PhoneLinkPhoto& p) { p.item.byteCount = 4'294'967'296; }, {}, {}},
        {"captured in the year 10000", [](PhoneLinkPhoto& p) { p.capturedAt = 253'402'300'800'000.0; }, {}, {}},
        {"edited before the year 1", [](PhoneLinkPhoto& p) { p.edit.modifiedAt = -62'135'596'801'000.0; }, {}, {}},
        {"cut after half the bytes", [](PhoneLinkPhoto&) {}, jpeg.substr(0, jpeg.size() / 2), {}},
        {"damaged bytes", [&](PhoneLinkPhoto& p) { p.item.byteCount = static_cast<std::int64_t>(damaged.size()); },
         damaged, "A photo arrived damaged. It will be sent again."},
        {"png", [&](PhoneLinkPhoto& p) {
             p.fileExtension = "png";
             // Digest and byte count are those of the PNG, so the bytes arrive intact and the file
             // type is the only reason left for a refusal.
             p.item = pngItem;
         },
         png, "Unsupported original type .png."},
        {"JPG with negative sizes", [](PhoneLinkPhoto& p) {
             // The upper-case extension is filed as lower-case .jpg. The negative sizes are not
             // kept; the file's own 40 x 30 is recorded instead.
             p.fileExtension = "JPG";
             p.format = CaptureFormat::processed;
             p.pixelWidth = -5;
             p.pixelHeight = -1;
         },
         jpeg, {}, true, "Quorvel_20250703_140509.jpg"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        // Removed before each row so that the folder's existence afterwards tells whether this
        // very put started a transfer.
        fs::remove_all(library / ".incoming");
        auto put = photoOf(jpeg, "jpeg");
        row.change(put);
        std::optional<PhoneLinkMessage> reply;
        bool ended = false;
        converse([&] {
            auto& client = phone();
            client.send(PhoneLinkMessage::hello("Test Phone"));
            client.expect(Kind::welcome);
            client.send(PhoneLinkMessage::put(put));
            if (row.bytes) client.sendRaw(std::string_view(*row.bytes));
            // A failure leaves the session open just as a stored reply does, so in both cases the
            // phone still says bye and the computer closes afterwards.
            if (row.failure || row.stored) {
                reply = client.receive();
                client.send(PhoneLinkMessage::bye());
            } else if (row.bytes) {
                // Half of the announced bytes are out and the computer is waiting for the rest.
                // The phone cuts the line itself, so there is no ending by the computer to check.
                client.cancel();
                return;
            }
            ended = endedByComputer(client);
        });
        // The computer must have ended every session except the cut one, the only row with bytes
        // but no expected reply.
        EXPECT_TRUE(ended || (!row.failure && !row.stored && row.bytes));
        if (row.failure) {
            // The failure carries the photo's id, which tells the phone which put it refers to.
            EXPECT_EQ(reply, PhoneLinkMessage::failure(*row.failure, put.item.id));
        } else if (row.stored) {
            EXPECT_EQ(reply, PhoneLinkMessage::stored(put.item.id, put.item.sha256));
            const auto photo = catalog->photo(put.item.id);
            ASSERT_TRUE(photo);
            EXPECT_EQ(photo->path, (library / kDayFolder / row.filed).string());
            EXPECT_EQ(photo->pixelWidth, 40);
            EXPECT_EQ(photo->pixelHeight, 30);
            EXPECT_EQ(photo->format, CaptureFormat::processed);
        } else {
            EXPECT_EQ(server->status(), "Test Phone disconnected. It will continue next time.");
            EXPECT_FALSE(catalog->photo(put.item.id));
        }
        // Malformed puts end the session before anything is received.
        if (!row.bytes) {
            EXPECT_FALSE(fs::exists(library / ".incoming"));
        }
        EXPECT_TRUE(filesUnder(".incoming").empty());
    }
    // One file remains after all the rows, so no refused, damaged or cut put left anything among
    // the originals.
    EXPECT_EQ(filesUnder("Originals"), std::set<std::string>{kDayFolder + "Quorvel_20250703_140509.jpg"});
}

// Two different photos with the same capture second are stored first; then one of them is put
// again in a second conversation.
TEST_F(PhoneLinkSessionTest, HeldPhotosAreNotFiledTwiceAndSameSecondNamesAreNumbered) {
    startServer();
    // The heights 48 and 50 give different bytes and digests, while photoOf gives both the same
    // capture time. The names therefore collide but the photos do not.
    const std::string first = dngBytes(64, 48);
    const std::string second = dngBytes(64, 50);
    const auto putFirst = photoOf(first);
    const auto putSecond = photoOf(second);
    std::vector<PhoneLinkMessage> replies;
    // Replies are appended across conversations: the first call fills indexes 0 and 1, the repeat
    // fills index 2.
    const auto conversation = [&](const std::vector<std::pair<PhoneLinkPhoto, std::string>>& puts) {
        converse([&] {
            auto& client = phone();
            client.send(PhoneLinkMessage::hello("Test Phone"));
            client.expect(Kind::welcome);
            for (const auto& [photo, bytes] : puts) {
                sendPut(client, photo, bytes);
                replies.push_back(client.receive());
            }
            client.send(PhoneLinkMessage::bye());
            EXPECT_TRUE(endedByComputer(client));
        });
    };
    conversation({{putFirst, first}, {putSecond, second}});
    EXPECT_EQ(filesUnder("Originals"), (std::set<std::string>{kDayFolder + "Quorvel_20250703_140509.dng",
                                                              kDayFolder + "Quorvel_20250703_140509-2.dng"}));
    EXPECT_EQ(server->receivedThisSession(), 2);

    // Taken between the two conversations, so that any change to the catalog caused by the
    // repeated put shows as a different revision or photo.
    const auto revision = catalog->revision();
    const auto photo = catalog->photo(putFirst.item.id);
    conversation({{putFirst, first}});
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_EQ(replies[2], PhoneLinkMessage::stored(putFirst.item.id, putFirst.item.sha256));
    // Counted in the bye line, not in the library or the server's count.
    EXPECT_EQ(server->status()->rfind("Received 1 from Test Phone · ", 0), 0u);
    // The count carries over from the first conversation and stays at 2, because the repeated put
    // brought nothing new.
    EXPECT_EQ(server->receivedThisSession(), 2);
    EXPECT_EQ(catalog->revision(), revision);
    EXPECT_EQ(catalog->photo(putFirst.item.id), photo);
    EXPECT_EQ(filesUnder("Originals").size(), 2u);
    EXPECT_TRUE(filesUnder(".incoming").empty());
}

// While saving fails, the photo is known to the running catalog but not to the database. The
// replies must keep those two states apart, or the phone could believe its original is stored.
TEST_F(PhoneLinkSessionTest, AFailedSaveConfirmsNothingAndTheFileStays) {
    startServer();
    const std::string dng = dngBytes(64, 48);
    const auto put = photoOf(dng);
    // Set after the fixture has loaded the catalog, so loading is unaffected and every later
    // commit is refused.
    catalog->sqlite()->setCommitVeto([] { return true; });
    std::vector<PhoneLinkMessage> replies;
    converse([&] {
        auto& client = phone();
        client.send(PhoneLinkMessage::hello("Test Phone"));
        client.expect(Kind::welcome);
        sendPut(client, put, dng);
        replies.push_back(client.receive());
        client.send(PhoneLinkMessage::have({put.item}));
        replies.push_back(client.receive());
        client.send(PhoneLinkMessage::verify({put.item}));
        replies.push_back(client.receive());
        // The same put again: held, but still not saved.
        sendPut(client, put, dng);
        replies.push_back(client.receive());
        client.send(PhoneLinkMessage::bye());
        EXPECT_TRUE(endedByComputer(client));
    });
    const auto unsaved =
        PhoneLinkMessage::failure("The Mac library couldn't be saved. The photo stays on your iPhone.", put.item.id);
    ASSERT_EQ(replies.size(), 4u);
    EXPECT_EQ(replies[0], unsaved);
    // The have reply names the photo because the catalog already holds it, so it need not be
    // transferred again. The verify reply below leaves it out because it is not saved.
    EXPECT_EQ(replies[1], PhoneLinkMessage::haveReply({put.item.id}));
    EXPECT_EQ(replies[2], PhoneLinkMessage::verified({}));
    EXPECT_EQ(replies[3], unsaved);
    // The repeated put created no second file: there is no name ending in -2.
    EXPECT_EQ(filesUnder("Originals"), std::set<std::string>{kDayFolder + "Quorvel_20250703_140509.dng"});
    EXPECT_TRUE(filesUnder(".incoming").empty());
    EXPECT_EQ(server->receivedThisSession(), 0);
    EXPECT_EQ(server->status(), std::nullopt);

    // Once saving works again, the photo is confirmed.
    catalog->sqlite()->setCommitVeto({});
    replies.clear();
    converse([&] {
        auto& client = phone();
        client.send(PhoneLinkMessage::hello("Test Phone"));
        client.expect(Kind::welcome);
        // No put is sent this time. Asking to verify is enough to get the confirmation once
        // commits succeed.
        client.send(PhoneLinkMessage::verify({put.item}));
        replies.push_back(client.receive());
        client.send(PhoneLinkMessage::bye());
    });
    EXPECT_EQ(replies, std::vector<PhoneLinkMessage>{PhoneLinkMessage::verified({put.item.id})});
}

// Each row sends one recipe in its own session and compares the catalog's recipe revision and the
// announced changes before and after.
TEST_F(PhoneLinkSessionTest, OnlyNewerRecipesOfLinkedPhotosAreTaken) {
    startServer();
    const auto held = heldPhoto("held.dng", "held original");
    // Gives the computer an edit dated exactly at the capture time, the mark the rows are measured
    // against: an equal time is refused, one second later is taken.
    catalog->updatePhoto(held.id, [](CatalogPhoto& photo) {
        photo.editedAt = Date::fromMillisecondsSince1970(kCaptured);
    });
    // This photo has no digest from the link, which sets it apart from the held one. A recipe for
    // it is refused even though the id is known and the time is newer.
    CatalogPhoto imported;
    imported.path = (library / "imported.dng").string();
    imported.filename = "imported.dng";
    ASSERT_TRUE(catalog->addPhotos({imported}, Uuid::random(), false).empty());
    const auto recipeAt = [](double modifiedAt) {
        RAWHandoffRecipe recipe{uneditedLookRecipe(), modifiedAt, "Test Phone"};
        recipe.recipe.exposure = 1;
        return recipe;
    };
    struct Row {
        const char* label;
        PhoneLinkMessage message;
        bool taken;
    };
    // The accepted row comes last. Placed earlier, it would move the held photo's edit time
    // forward, and the rows after it would be refused for a different reason than their label
    // says.
    const std::vector<Row> rows{
        {"unknown id", PhoneLinkMessage::recipe(Uuid::random(), recipeAt(kCaptured + 1000)), false},
        {"not from the link", PhoneLinkMessage::recipe(imported.id, recipeAt(kCaptured + 1000)), false},
        {"as old as the computer's edit", PhoneLinkMessage::recipe(held.id, recipeAt(kCaptured)), false},
        {"in the year 10000", PhoneLinkMessage::recipe(held.id, recipeAt(253'402'300'800'000.0)), false},
        {"no edit", [&] {
             // Built by a lambda called on the spot: a valid newer recipe whose edit is then
             // removed, so the missing edit is its only defect.
             auto message = PhoneLinkMessage::recipe(held.id, recipeAt(kCaptured + 1000));
             message.edit.reset();
             return message;
         }(), false},
        {"newer", PhoneLinkMessage::recipe(held.id, recipeAt(kCaptured + 1000)), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        changed.clear();
        const auto recipes = catalog->recipeRevision();
        std::optional<PhoneLinkMessage> reply;
        converse([&] {
            auto& client = phone();
            client.send(PhoneLinkMessage::hello("Test Phone"));
            client.expect(Kind::welcome);
            client.send(row.message);
            reply = client.receive();
            client.send(PhoneLinkMessage::bye());
        });
        // The answer is ok in every row, taken or not. The phone is not told of a refusal; only
        // the catalog shows the difference.
        EXPECT_EQ(reply, PhoneLinkMessage::ok());
        EXPECT_EQ(catalog->recipeRevision() != recipes, row.taken);
        EXPECT_EQ(changed.size(), row.taken ? 1u : 0u);
    }
}

TEST_F(PhoneLinkSessionTest, ProgressCountsStoredPutsAgainstTheLatestHave) {
    startServer();
    const auto held = heldPhoto("held.dng", "held original");
    const std::string first = dngBytes(64, 48);
    const std::string second = dngBytes(64, 50);
    const std::string third = dngBytes(64, 52);
    const auto putFirst = photoOf(first);
    const auto putSecond = photoOf(second);
    const auto putThird = photoOf(third);
    std::vector<PhoneLinkMessage> replies;
    converse([&] {
        auto& client = phone();
        client.send(PhoneLinkMessage::hello("Test Phone"));
        client.expect(Kind::welcome);
        // Three photos are offered and one is held, so two are expected and the lines count up to
        // "of 2".
        client.send(PhoneLinkMessage::have({putFirst.item, held, putSecond.item}));
        replies.push_back(client.receive());
        std::string damaged = first;
        // Flipping one bit keeps the length right, so all bytes are received and only the digest
        // fails. The same put can then be sent again with the correct bytes.
        damaged[damaged.size() / 2] ^= 1;
        sendPut(client, putFirst, damaged);  // not counted
        replies.push_back(client.receive());
        sendPut(client, putFirst, first);
        replies.push_back(client.receive());
        sendPut(client, putSecond, second);
        replies.push_back(client.receive());
        // Everything offered is held: nothing more expected, the line stays.
        client.send(PhoneLinkMessage::have({held, putFirst.item}));
        replies.push_back(client.receive());
        // This photo was in neither have message. Nothing is expected any more, so the line
        // returns to the form without numbers instead of claiming 3 of 2.
        sendPut(client, putThird, third);
        replies.push_back(client.receive());
        client.send(PhoneLinkMessage::bye());
    });
    ASSERT_EQ(replies.size(), 6u);
    EXPECT_EQ(replies[1].kind, Kind::failure);
    EXPECT_EQ(replies[4], PhoneLinkMessage::haveReply({held.id, putFirst.item.id}));
    // The fixture records a line only when it differs from the last one. The damaged put and the
    // second have therefore leave no entry, and the empty value at the end marks the finished
    // session.
    EXPECT_EQ(activities, (std::vector<std::optional<std::string>>{
                              "Receiving from Test Phone…", "Receiving 1 of 2 from Test Phone…",
                              "Receiving 2 of 2 from Test Phone…", "Receiving from Test Phone…", std::nullopt}));
    // Three puts were stored out of four sent. The total covers the whole session and is not
    // restarted by the second have.
    EXPECT_EQ(server->status()->rfind("Received 3 from Test Phone · ", 0), 0u);
}

// A session ended by the computer's own switch must not be reported as a phone that disconnected.
TEST_F(PhoneLinkSessionTest, SwitchingOffMidSessionLeavesTheStatusLine) {
    startServer();
    server->setStatus("Earlier line");
    converse([&] {
        auto& client = phone();
        client.send(PhoneLinkMessage::hello("Test Phone"));
        client.expect(Kind::welcome);
        client.send(PhoneLinkMessage::have({photoOf("offered").item}));
        client.expect(Kind::haveReply);
        // Posted rather than called, so that the server is stopped on the test thread, which
        // drains the executor while the phone thread goes on to wait for the end.
        executor.post([&] { server->stop(); });
        EXPECT_TRUE(endedByComputer(client));
    });
    EXPECT_EQ(server->status(), "Earlier line");
    EXPECT_EQ(server->activity(), std::nullopt);
}

// Forces one particular interleaving: both sessions receive the same photo before either has added
// it to the catalog, and the one that began second finishes first.
TEST_F(PhoneLinkSessionTest, TwoPhonesPuttingTheSameNewPhotoLeaveOneFileAndOnePhoto) {
    // The first session to read the new file's metadata waits there until the other is done.
    std::mutex mutex;
    // One condition variable serves both directions: the hook announces that it is waiting, and
    // the script announces the release. Each side tests its own flag, so a wake-up meant for the
    // other does no harm.
    std::condition_variable released;
    bool waiting = false;
    bool release = false;
    // The hook refers to locals of this test, while the server lives until the fixture is
    // destroyed. It must not run after the body returns; converse sees to that by waiting for the
    // sessions to end.
    startServer([&](const Uuid&) {
        std::unique_lock lock(mutex);
        // The flag is never reset, so only the first session is held back and the second passes
        // straight through.
        if (waiting) return;
        waiting = true;
        released.notify_all();
        // The limit of 15 s is below the 20 s for the whole conversation, so a lost release ends
        // in failed checks and not in a hang.
        released.wait_for(lock, std::chrono::seconds(15), [&] { return release; });
    });
    const std::string dng = dngBytes(64, 48);
    const auto put = photoOf(dng);
    // Sized in advance because the second phone's reply arrives first; each reply goes to the
    // index of its phone.
    std::vector<PhoneLinkMessage> replies(2);
    converse([&] {
        auto& first = phone();
        // Adding the second client may move the fixture's vector, but it holds pointers, so the
        // reference to the first phone stays valid.
        auto& second = phone();
        first.send(PhoneLinkMessage::hello("First Phone"));
        first.expect(Kind::welcome);
        second.send(PhoneLinkMessage::hello("Second Phone"));
        second.expect(Kind::welcome);
        sendPut(first, put, dng);
        {
            std::unique_lock lock(mutex);
            // The second put must not start before the first session has reached the metadata
            // step; otherwise the order of the two would be left to chance.
            released.wait_for(lock, std::chrono::seconds(15), [&] { return waiting; });
        }
        sendPut(second, put, dng);
        replies[1] = second.receive();
        {
            std::lock_guard lock(mutex);
            // Set under the lock, so the waiting hook cannot test the flag, miss the change and
            // then sleep through the notification.
            release = true;
        }
        released.notify_all();
        replies[0] = first.receive();
        first.send(PhoneLinkMessage::bye());
        second.send(PhoneLinkMessage::bye());
    });
    EXPECT_EQ(replies[0], PhoneLinkMessage::stored(put.item.id, put.item.sha256));
    EXPECT_EQ(replies[1], PhoneLinkMessage::stored(put.item.id, put.item.sha256));
    // The first session already had the plain name, so the second filed its copy as -2 and reached
    // the catalog first. The first then found the photo held and its own file was dropped, which
    // leaves only the numbered one.
    EXPECT_EQ(filesUnder("Originals"), std::set<std::string>{kDayFolder + "Quorvel_20250703_140509-2.dng"});
    EXPECT_EQ(catalog->photos().size(), 1u);
    EXPECT_EQ(catalog->photo(put.item.id)->path, (library / kDayFolder / "Quorvel_20250703_140509-2.dng").string());
    // Both phones were told stored, but only one photo was added, so the count is 1.
    EXPECT_EQ(server->receivedThisSession(), 1);
    EXPECT_TRUE(filesUnder(".incoming").empty());
}

}  // namespace
}  // namespace quorvel
