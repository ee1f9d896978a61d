#include "Platform/Store/Model.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/Platform/Store/StoreTestModel.hpp"

namespace plimo {
namespace {

using Kind = EntityDescription::PropertyKind;

// Every property of `entity`, with its kind and its slot or to-many position.
std::vector<std::pair<std::string, EntityDescription::Property>> declared(const EntityDescription& entity) {
    std::vector<std::pair<std::string, EntityDescription::Property>> all;
    for (std::size_t i = 0; i < entity.attributes().size(); ++i) {
        all.push_back({entity.attributes()[i].name, {Kind::attribute, i}});
    }
    for (std::size_t i = 0; i < entity.toOnes().size(); ++i) {
        all.push_back({entity.toOnes()[i].name, {Kind::toOne, entity.attributes().size() + i}});
    }
    for (std::size_t i = 0; i < entity.toManys().size(); ++i) {
        all.push_back({entity.toManys()[i].name, {Kind::toMany, i}});
    }
    return all;
}

TEST(Model, EveryPropertyIsFoundByItsNameWithItsKindAndPlace) {
    const auto model = test::storeTestModel();
    for (const auto& entity : model->entities()) {
        for (const auto& [name, expected] : declared(*entity)) {
            // A copy, so that the look-up cannot lean on the declared string's address.
            const std::string key = name;
            const auto found = entity->property(key);
            ASSERT_TRUE(found.has_value()) << entity->name() << "." << name;
            EXPECT_EQ(expected.kind, found->kind) << entity->name() << "." << name;
            EXPECT_EQ(expected.index, found->index) << entity->name() << "." << name;
            if (expected.kind != Kind::toMany) {
                EXPECT_EQ(expected.index, entity->slot(key)) << entity->name() << "." << name;
            }
        }
    }
}

// Names of every length from 1 to 24 that share their first bytes, and keys that differ
// from one of them in a single byte or in length only: the look-up reads names a word
// at a time, so each byte of each word must count.
TEST(Model, NamesThatDifferInOneByteOrInLengthAreNotConfused) {
    const std::string alphabet = "abcdefghijklmnopqrstuvwx";
    Model model(1);
    EntityDescription& entity = model.entity("Wide");
    for (std::size_t length = 1; length <= alphabet.size(); ++length) {
        entity.attribute(alphabet.substr(0, length), AttributeType::text);
    }
    model.finalize();

    for (std::size_t length = 1; length <= alphabet.size(); ++length) {
        const std::string name = alphabet.substr(0, length);
        EXPECT_EQ(length - 1, entity.slot(name)) << name;
        for (std::size_t at = 0; at < length; ++at) {
            std::string other = name;
            other[at] = 'Z';
            EXPECT_FALSE(entity.property(other).has_value()) << other;
        }
        EXPECT_FALSE(entity.property(name + "a").has_value()) << name << "a";
    }
    EXPECT_FALSE(entity.property(alphabet + "y").has_value());
    EXPECT_FALSE(entity.property("").has_value());
    EXPECT_FALSE(entity.property("b").has_value());
}

}  // namespace
}  // namespace plimo
