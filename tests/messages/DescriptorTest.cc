/*
 * Tests the generated field descriptors of the message and record classes listed in
 * expectedCatalogue. Helpers create descriptors through the class registry and gather every basic
 * field of a message and of the records it embeds, so that values can be read and written as text.
 * The catalogue-wide tests check field counts, names, types and kinds, zero initial values, that
 * fields do not overlap, dup copying, out-of-range indices and per-type text parsing. The
 * remaining tests check particular classes: that reads and writes go through accessors, that reads
 * use virtual getters, record pointers, model field names, and the registry-made descriptor.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "messages/MsgSubclass_m.h"
#include "sim/cClassRegister.h"
#include "sim/cException.h"
#include "tests/messages/ExpectedCatalogue.h"

namespace {

using DescriptorPtr = std::unique_ptr<cStructDescriptor>;

// The unique_ptr deletes the descriptor at the end of scope. p may be nullptr when a test only
// asks about field metadata and never reads values.
DescriptorPtr descriptorFor(const std::string& name, void* p)
{
    return DescriptorPtr(cStructDescriptor::createDescriptorFor(name.c_str(), p));
}

std::string text(cStructDescriptor& d, int field)
{
    // The buffer starts as "unset", so a failed read yields that text and the EXPECT names the
    // field that failed.
    char buf[64] = "unset";
    EXPECT_TRUE(d.getFieldAsString(field, 0, buf, sizeof buf)) << d.getFieldName(field);
    return buf;
}

bool isBasic(cStructDescriptor& d, int field)
{
    return d.getFieldType(field) == cStructDescriptor::FT_BASIC;
}

std::string zeroText(cStructDescriptor& d, int field)
{
    // Zero reads as "false" for bool fields and as "0" for every other type, including double.
    return std::strcmp(d.getFieldTypeString(field), "bool") == 0 ? "false" : "0";
}

// A value other than zero for a field, for tests that fill messages.
std::string nonZeroText(cStructDescriptor& d, int field, int n)
{
    // For bool fields the result is always "true" whatever n is. For other fields it is n in
    // decimal, e.g. n=3 gives "3".
    return zeroText(d, field) == "false" ? "true" : std::to_string(n);
}

// A message, its descriptor and the descriptors of the records it holds,
// opened on the records inside it.
struct Described {
    // obj is declared first, so it is destroyed after desc and records, which hold pointers into
    // it.
    std::unique_ptr<cObject> obj;
    DescriptorPtr desc;
    std::vector<DescriptorPtr> records;
    // Every basic field of the message and of its records.
    std::vector<std::pair<cStructDescriptor*, int>> fields;
};

// Takes ownership of obj. The message's basic fields come first in fields, followed by each
// record's fields.
Described describe(cObject* obj)
{
    Described m;
    m.obj.reset(obj);
    m.desc = descriptorFor(obj->className(), obj);
    // A non-basic field gets its own descriptor, opened on the record pointer the message
    // descriptor returns for it.
    for (int f = 0; f < m.desc->getFieldCount(); f++) {
        if (isBasic(*m.desc, f))
            m.fields.emplace_back(m.desc.get(), f);
        else
            m.records.push_back(descriptorFor(m.desc->getFieldStructName(f), m.desc->getFieldStructPointer(f, 0)));
    }
    // Record fields are added without checking their kind. Because the order depends only on the
    // class, two describe calls on the same class give lists that pair up by index.
    for (auto& rec : m.records)
        for (int f = 0; f < rec->getFieldCount(); f++)
            m.fields.emplace_back(rec.get(), f);
    return m;
}

Described create(const char* className)
{
    // createOne builds the message by class name, and the cast assumes every catalogued message
    // derives from cObject.
    return describe(static_cast<cObject*>(createOne(className)));
}

// Only entries flagged isMessage are kept; record entries are only reached through the messages
// that embed them.
std::vector<const char*> messageNames()
{
    std::vector<const char*> names;
    for (const auto& e : expectedCatalogue)
        if (e.isMessage)
            names.push_back(e.name);
    return names;
}

} // namespace

TEST(DescriptorCatalogue, EveryEntryDescribesItsFields)
{
    std::map<std::string, int> counts;
    for (const auto& e : expectedCatalogue) {
        // A descriptor's class name is the entry name plus "Descriptor". Made this way, the
        // descriptor is bound to no object.
        DescriptorPtr d(static_cast<cStructDescriptor*>(createOne((std::string(e.name) + "Descriptor").c_str())));
        EXPECT_GT(d->getFieldCount(), 0) << e.name;
        counts[e.name] = d->getFieldCount();
    }
    // If a name below were missing from the catalogue, operator[] would insert 0 and the check
    // would fail.
    EXPECT_EQ(counts["FcFrameHead"], 36);
    EXPECT_EQ(counts["FcFrameTail"], 8);
    EXPECT_EQ(counts["FcSeqPayload"], 21);
    EXPECT_EQ(counts["FrameAnswer"], 2);
    EXPECT_EQ(counts["ScsiCdb"], 3);
    EXPECT_EQ(counts["FrameQualifier"], 9);
}

TEST(DescriptorCatalogue, EveryFieldHasAUniqueNameAKnownTypeAndAMatchingKind)
{
    // These are the only type strings a basic field may report.
    const std::set<std::string> basicTypes = {"int",           "long", "unsigned long", "unsigned short",
                                              "unsigned char", "bool", "double"};
    // These are the only record types a non-basic field may name.
    const std::set<std::string> records = {"LunBlkLoc", "FrameQualifier", "LocalFrameActive"};
    for (const auto& e : expectedCatalogue) {
        DescriptorPtr d = descriptorFor(e.name, nullptr);
        std::set<std::string> names;
        for (int f = 0; f < d->getFieldCount(); f++) {
            SCOPED_TRACE(std::string(e.name) + " field " + std::to_string(f));
            ASSERT_NE(d->getFieldName(f), nullptr);
            // insert returns false in .second for a name already seen, which catches duplicate
            // field names.
            EXPECT_TRUE(names.insert(d->getFieldName(f)).second);
            std::string type = d->getFieldTypeString(f);
            if (isBasic(*d, f)) {
                EXPECT_EQ(basicTypes.count(type), 1u) << type;
                EXPECT_EQ(d->getFieldStructName(f), nullptr);
            } else {
                // Only message entries may hold records, and each one must be a plain struct whose
                // type string equals its struct name.
                EXPECT_TRUE(e.isMessage);
                EXPECT_EQ(d->getFieldType(f), cStructDescriptor::FT_STRUCT);
                EXPECT_EQ(records.count(type), 1u) << type;
                EXPECT_EQ(type, d->getFieldStructName(f));
            }
            // No field is an enum, an array or wrapped.
            EXPECT_EQ(d->getFieldEnumName(f), nullptr);
            EXPECT_EQ(d->getArraySize(f), 0);
            EXPECT_EQ(d->getFieldWrapper(f, 0), nullptr);
        }
    }
}

TEST(DescriptorCatalogue, FreshMessagesReadZeroInEveryFieldAndRecord)
{
    for (const char* name : messageNames()) {
        Described m = create(name);
        for (auto [d, f] : m.fields)
            EXPECT_EQ(text(*d, f), zeroText(*d, f)) << name << "." << d->getFieldName(f);
    }
}

TEST(DescriptorCatalogue, EachFieldIsStoredApartFromTheOthers)
{
    for (const char* name : messageNames()) {
        // The count comes from a throwaway message. Each target then gets a fresh one, so an
        // earlier write cannot leak into a later check.
        size_t count = create(name).fields.size();
        for (size_t target = 0; target < count; target++) {
            Described m = create(name);
            auto [td, tf] = m.fields[target];
            // ASSERT ends the test if a write is refused, because the reads below would then
            // mislead.
            ASSERT_TRUE(td->setFieldAsString(tf, 0, nonZeroText(*td, tf, 1).c_str()));
            for (size_t i = 0; i < count; i++) {
                auto [d, f] = m.fields[i];
                EXPECT_EQ(text(*d, f), i == target ? nonZeroText(*d, f, 1) : zeroText(*d, f))
                    << name << ": set " << td->getFieldName(tf) << ", read " << d->getFieldName(f);
            }
        }
    }
}

TEST(DescriptorCatalogue, DupCopiesEveryFieldAndEveryRecord)
{
    for (const char* name : messageNames()) {
        Described m = create(name);
        // The name is set so the test can check that dup copies it along with the fields.
        m.obj->setName("renamed");
        for (size_t i = 0; i < m.fields.size(); i++) {
            auto [d, f] = m.fields[i];
            // i+1 gives each non-bool field a distinct value, so a copy that mixed up two fields
            // would show it. Bool fields all become "true".
            d->setFieldAsString(f, 0, nonZeroText(*d, f, static_cast<int>(i) + 1).c_str());
        }
        // describe opens descriptors on the copy's own records rather than on the original's.
        Described copy = describe(m.obj->dup());
        EXPECT_STREQ(copy.obj->name(), "renamed");
        ASSERT_EQ(copy.fields.size(), m.fields.size()) << name;
        for (size_t i = 0; i < m.fields.size(); i++) {
            auto [d, f] = m.fields[i];
            auto [cd, cf] = copy.fields[i];
            EXPECT_EQ(text(*cd, cf), text(*d, f)) << name << "." << d->getFieldName(f);
        }
    }
}

TEST(DescriptorCatalogue, OutOfRangeIndicesGiveNullInvalidAndFalse)
{
    for (const auto& e : expectedCatalogue) {
        SCOPED_TRACE(e.name);
        DescriptorPtr d = descriptorFor(e.name, nullptr);
        // -1 and getFieldCount() lie just outside the valid range 0..count-1.
        for (int f : {-1, d->getFieldCount()}) {
            EXPECT_EQ(d->getFieldName(f), nullptr);
            EXPECT_EQ(d->getFieldType(f), cStructDescriptor::FT_INVALID);
            EXPECT_EQ(d->getFieldTypeString(f), nullptr);
            EXPECT_EQ(d->getFieldStructName(f), nullptr);
            EXPECT_EQ(d->getFieldStructPointer(f, 0), nullptr);
            EXPECT_EQ(d->getFieldEnumName(f), nullptr);
            EXPECT_EQ(d->getArraySize(f), 0);
        }
    }
    FcFrameTail tail;
    FcFrameTailDescriptor d(&tail);
    // The buffer is pre-filled so the test can show that a failed read leaves it untouched.
    char buf[8] = "keep";
    // FcFrameTail has 8 fields, as checked above, so index 8 is one past the last.
    EXPECT_FALSE(d.getFieldAsString(8, 0, buf, sizeof buf));
    EXPECT_STREQ(buf, "keep");
    EXPECT_FALSE(d.setFieldAsString(-1, 0, "5"));
    EXPECT_FALSE(d.setFieldAsString(8, 0, "5"));
    // The refused writes must leave the tail's fields at zero.
    EXPECT_EQ(tail.getCrc(), 0u);
    EXPECT_EQ(tail.getNetEtime(), 0.0);
}

TEST(DescriptorCatalogue, RecordFieldsHaveNoTextButAStructPointer)
{
    for (const char* name : messageNames()) {
        Described m = create(name);
        for (int f = 0; f < m.desc->getFieldCount(); f++) {
            if (isBasic(*m.desc, f))
                continue;
            SCOPED_TRACE(std::string(name) + "." + m.desc->getFieldName(f));
            // Record fields have no text form, so reads fail without touching buf and writes are
            // refused.
            char buf[8] = "keep";
            EXPECT_FALSE(m.desc->getFieldAsString(f, 0, buf, sizeof buf));
            EXPECT_STREQ(buf, "keep");
            EXPECT_FALSE(m.desc->setFieldAsString(f, 0, "1"));
            EXPECT_NE(m.desc->getFieldStructPointer(f, 0), nullptr);
        }
    }
}

TEST(DescriptorCatalogue, EachFieldTakesTheValuesOfItsTypeAndRefusesEveryOtherText)
{
    // declared type -> texts stored and read back, texts refused. An
    // "unsigned long" field is 32 bits wide, a "long" one 64.
    struct Cases {
        std::vector<std::pair<const char*, const char*>> taken;
        std::vector<const char*> refused;
    };
    // These texts are refused for every type except bool, whose refusals are listed in its own
    // case.
    const std::vector<const char*> neverNumbers = {"abc", "", "12abc", "1 2"};
    const std::map<std::string, Cases> cases = {
        {"unsigned char", {{{"255", "255"}, {"0", "0"}, {" 7 ", "7"}}, {"256", "-1", "70000", "0x10"}}},
        {"unsigned short", {{{"65535", "65535"}, {"300", "300"}}, {"65536", "-1", "-5", "99999999"}}},
        {"int", {{{"2147483647", "2147483647"}, {"-2147483648", "-2147483648"}}, {"2147483648", "-2147483649"}}},
        {"unsigned long", {{{"4294967295", "4294967295"}, {"300", "300"}}, {"4294967296", "-1"}}},
        {"long",
         {{{"-1", "-1"}, {"9223372036854775807", "9223372036854775807"}},
          {"9223372036854775808", "-9223372036854775809"}}},
        {"bool", {{{"true", "true"}, {"false", "false"}, {"1", "true"}, {"0", "false"}}, {"yes", "2", "t"}}},
        {"double", {{{"2.5", "2.5"}, {"-0.125", "-0.125"}, {"1e-3", "0.001"}}, {"nan", "inf", "1e999", "2.5s"}}},
    };
    std::set<std::string> seen;
    for (const char* name : messageNames()) {
        Described m = create(name);
        for (auto [d, f] : m.fields) {
            std::string type = d->getFieldTypeString(f);
            seen.insert(type);
            // at() throws for a type missing from the table, which fails the test.
            const Cases& c = cases.at(type);
            for (const auto& [in, out] : c.taken) {
                EXPECT_TRUE(d->setFieldAsString(f, 0, in)) << name << "." << d->getFieldName(f) << " = " << in;
                EXPECT_EQ(text(*d, f), out) << name << "." << d->getFieldName(f) << " = " << in;
            }
            // The value kept is the last accepted one, e.g. "0.001" for a double after "1e-3".
            // Each refused text must leave it unchanged.
            const std::string kept = text(*d, f);
            std::vector<const char*> refused = c.refused;
            if (type != "bool")
                refused.insert(refused.end(), neverNumbers.begin(), neverNumbers.end());
            for (const char* in : refused) {
                EXPECT_FALSE(d->setFieldAsString(f, 0, in)) << name << "." << d->getFieldName(f) << " = " << in;
                EXPECT_EQ(text(*d, f), kept) << name << "." << d->getFieldName(f) << " = " << in;
            }
        }
    }
    // Every type in the table has to occur in at least one message field.
    EXPECT_EQ(seen.size(), cases.size());
}

TEST(DescriptorOfMessage, TextGoesThroughTheFieldsAccessors)
{
    DskSecIo m("SEC_IO_COMP", 0);
    DskSecIoDescriptor d(&m);
    // Field 2 is the unsigned char ioType. 300 exceeds 255, so it is refused and the accessor
    // still returns 0.
    EXPECT_FALSE(d.setFieldAsString(2, 0, "300"));
    EXPECT_EQ(m.getIoType(), 0);
    EXPECT_TRUE(d.setFieldAsString(2, 0, "136"));
    EXPECT_EQ(m.getIoType(), 136);
    // A value set through the setter reads back through the descriptor, which shows that reads go
    // through the accessors.
    m.setDskSec(0xFFFFFFFFu);
    EXPECT_EQ(text(d, 1), "4294967295");
    m.setBlkIoSbPtr(-5);
    EXPECT_EQ(text(d, 0), "-5");
    EXPECT_TRUE(d.setFieldAsString(3, 0, "-2"));
    EXPECT_EQ(m.getSrcDskId(), -2);
}

TEST(DescriptorOfMessage, ReadsThroughVirtualGetters)
{
    // The descriptor reports 1234 even though the stored sector was never set, because the read
    // dispatches to this override.
    struct FixedSector : DskSecIo {
        std::uint32_t getDskSec() const override { return 1234; }
    } m;
    DskSecIoDescriptor d(&m);
    EXPECT_EQ(text(d, 1), "1234");
}

TEST(DescriptorOfMessage, RecordPointerIsTheGettersRecord)
{
    LunBlkIo m("REQ_PHY_BLK_READ", 0);
    LunBlkIoDescriptor d(&m);
    EXPECT_STREQ(d.getFieldStructName(0), "LunBlkLoc");
    EXPECT_STREQ(d.getFieldTypeString(0), "LunBlkLoc");
    // The struct pointer is the very record the getter returns, so writing through it changes the
    // message.
    void* p = d.getFieldStructPointer(0, 0);
    EXPECT_EQ(p, &m.getLunBlkLoc());
    static_cast<LunBlkLoc*>(p)->dskBlk = 77;
    EXPECT_EQ(m.getLunBlkLoc().dskBlk, 77u);
    // A record descriptor opened on that pointer writes acpId (field 0) and reads back dskBlk
    // (field 3) in the message's record.
    LunBlkLocDescriptor rd(p);
    EXPECT_TRUE(rd.setFieldAsString(0, 0, "3"));
    EXPECT_EQ(m.getLunBlkLoc().acpId, 3);
    EXPECT_EQ(text(rd, 3), "77");
}

TEST(DescriptorOfMessage, FieldsKeepTheirModelNamesAndTypes)
{
    // A default-constructed descriptor is bound to no object but still answers name and type
    // queries.
    FcpIuDescriptor iu;
    EXPECT_STREQ(iu.getFieldName(0), "FCP_LUN");
    EXPECT_STREQ(iu.getFieldName(6), "FCP_DL");
    EXPECT_STREQ(iu.getFieldName(11), "SCSI_STATUS");
    EXPECT_STREQ(iu.getFieldName(22), "ioId");
    DskSecIoDescriptor dsk;
    EXPECT_STREQ(dsk.getFieldTypeString(0), "long");
    EXPECT_STREQ(dsk.getFieldTypeString(2), "unsigned char");
    FcFrameHeadDescriptor head;
    EXPECT_STREQ(head.getFieldStructName(17), "FrameQualifier");
    EXPECT_STREQ(head.getFieldName(34), "rtPathPtr");
    EXPECT_STREQ(head.getFieldName(35), "frmFwdStime");
}

TEST(DescriptorOfMessage, FactoryDescriptorDescribesNothingAndRefusesCopying)
{
    // Made through the registry, the descriptor has no struct. It still knows its field names, but
    // reads of values fail, and dup throws cRuntimeError.
    DescriptorPtr d(static_cast<cStructDescriptor*>(createOne("FcSeqPayloadDescriptor")));
    EXPECT_EQ(d->getStruct(), nullptr);
    EXPECT_STREQ(d->className(), "FcSeqPayloadDescriptor");
    EXPECT_STREQ(d->getFieldName(17), "ctxPtr");
    char buf[8] = "keep";
    EXPECT_FALSE(d->getFieldAsString(0, 0, buf, sizeof buf));
    EXPECT_STREQ(buf, "keep");
    EXPECT_THROW(d->dup(), cRuntimeError);
}
