/*
 * Compares what the global registries hold with ExpectedCatalogue. It checks the order of message
 * classes and descriptors in `classes`, and what createOne builds from each name. A message class
 * builds an unnamed message with default fields, and a descriptor builds one that describes no
 * object. A record registers only its descriptor. The enumerations in `enums` must carry the
 * listed values, in order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "messages/MsgSubclass_m.h"
#include "sim/cClassRegister.h"
#include "sim/cEnum.h"
#include "tests/messages/ExpectedCatalogue.h"

namespace {

bool endsWith(const std::string& s, const std::string& tail)
{
    // The size is compared first so that s.size() - tail.size() cannot wrap below zero.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

TEST(Registration, ClassesAndDescriptorsAreRegisteredInCatalogueOrder)
{
    std::vector<std::string> expected;
    std::set<std::string> messages;
    for (const auto& e : expectedCatalogue) {
        if (e.isMessage) {
            expected.push_back(e.name);
            messages.insert(e.name);
        }
        expected.push_back(std::string(e.name) + "Descriptor");
    }
    // There are 30 catalogue entries, of which three are records, so 27 message classes plus 30
    // descriptors.
    ASSERT_EQ(expected.size(), 27u + 30u);

    std::vector<std::string> registered;
    // The registry holds other classes too. Only catalogue message names and names ending in
    // "Descriptor" are kept, so a descriptor from outside the catalogue would also break the
    // comparison. Each message class must come directly before its descriptor.
    for (size_t i = 0; i < classes.size(); i++) {
        std::string name = classes.at(i)->name();
        if (messages.count(name) || endsWith(name, "Descriptor"))
            registered.push_back(name);
    }
    EXPECT_EQ(registered, expected);
}

TEST(Registration, EveryClassNameCreatesAnUnnamedMessageOfThatClass)
{
    for (const auto& e : expectedCatalogue) {
        if (!e.isMessage)
            continue;
        std::unique_ptr<cObject> obj(static_cast<cObject*>(createOne(e.name)));
        EXPECT_STREQ(obj->className(), e.name);
        auto* msg = dynamic_cast<cMessage*>(obj.get());
        ASSERT_NE(msg, nullptr) << e.name;
        // These are the defaults of a message built with no arguments: no name, kind 0, length 1
        // and priority 0.
        EXPECT_FALSE(msg->hasName());
        EXPECT_EQ(msg->kind(), 0);
        EXPECT_EQ(msg->length(), 1);
        EXPECT_EQ(msg->priority(), 0);
    }
}

TEST(Registration, EveryDescriptorNameCreatesADescriptorDescribingNothingAndRecordsHaveNoClass)
{
    for (const auto& e : expectedCatalogue) {
        std::string name = std::string(e.name) + "Descriptor";
        std::unique_ptr<cStructDescriptor> d(static_cast<cStructDescriptor*>(createOne(name.c_str())));
        EXPECT_EQ(d->className(), name);
        // A descriptor made by name has no object attached to it.
        EXPECT_EQ(d->getStruct(), nullptr);
        if (!e.isMessage) {
            // classes.find gives nullptr for a name that is not registered.
            EXPECT_EQ(classes.find(e.name), nullptr) << "a record registers only its descriptor";
        }
    }
}

TEST(Enumerations, AreRegisteredWithTheirValuesInDeclarationOrder)
{
    using Items = std::vector<std::pair<int, std::string>>;
    const std::vector<std::pair<const char*, Items>> expected = {
        {"ScsiCmdCode",
         {{136, "SCSI_READ"},
          {128, "SCSI_WRITE"},
          {160, "SCSI_RPTLUNS"},
          {18, "SCSI_INQUIRY"},
          {26, "SCSI_MODSNS"},
          {255, "SCSI_UNKNOWN"}}},
        {"FrameDelimiters",
         {{0, "SOFi3"}, {1, "SOFn3"}, {2, "SOFf"}, {3, "EOFn"}, {4, "EOFt"}, {5, "EOFni"}, {6, "EOFa"}}},
        {"AckForm", {{0, "NO_ACK"}, {1, "ACK_1"}, {17, "ACK_0"}}},
        {"AbSeqCon", {{0, "DISC_MULTI"}, {1, "DISC_SING"}, {16, "INFINI_BUF"}, {17, "DISC_RETRANS"}}},
        {"ConSeqCon", {{0, "NO_INFO"}, {1, "FOLLOW_IMMI"}, {16, "FOLLOW_SOON"}, {17, "FOLLOW_DELY"}}},
        {"FillDataByte", {{0, "ZERO_BYTE"}, {1, "ONE_BYTE"}, {16, "TWO_BYTE"}, {17, "THREE_BYTE"}}},
    };
    std::vector<std::string> order;
    for (size_t i = 0; i < enums.size(); i++)
        order.push_back(enums.at(i)->name());
    // Enumerations missing from the list may sit between listed ones. Only the relative order of
    // the listed ones must not go backwards.
    size_t last = 0;
    for (const auto& [name, items] : expected) {
        cEnum* e = enums.find(name);
        ASSERT_NE(e, nullptr) << name;
        EXPECT_EQ(e->items(), items) << name;
        // A name not in `order` gives pos == order.size(), but the ASSERT above already requires
        // it to be registered.
        size_t pos = std::find(order.begin(), order.end(), name) - order.begin();
        EXPECT_GE(pos, last) << name;
        last = pos;
    }
}

TEST(Enumerations, UpperValuesAreSixteenAndSeventeenNotTwoAndThree)
{
    EXPECT_STREQ(enums.find("AckForm")->stringFor(17), "ACK_0");
    for (const char* name : {"AckForm", "AbSeqCon", "ConSeqCon", "FillDataByte"}) {
        // stringFor gives nullptr for a value with no item, so 2 and 3 must be absent wherever 16
        // and 17 are used.
        EXPECT_EQ(enums.find(name)->stringFor(2), nullptr) << name;
        EXPECT_EQ(enums.find(name)->stringFor(3), nullptr) << name;
    }
}
