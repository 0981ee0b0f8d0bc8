/*
 * Types that archive themselves through a keyed NSCoder, for tests to write and read back. Item
 * holds an Edition, a plain struct that is archived through an EditionState object, while Turn and
 * Mode supply the integer and string raw values of enumerations. Refusal travels outwards: a raw
 * value that no Turn has gives no EditionState, hence no Edition and no Item. Call registerClasses
 * before archiving any of the registered types.
 */
#pragma once

#include "OrbelFoundation/Core/Sources/Text/NSCoder+Archiving.h"

#include <string>

// Small archivable types, in the shape the movie edition and grab items take.
namespace ArchiveFixture {

enum class Turn { Up = 0, Down = 1, Right = 2, Left = 3 };
inline NSInteger rawValue(Turn turn)
{
    return static_cast<NSInteger>(turn);
}
// The tag argument names the wanted enumeration, because a return type alone cannot select an
// overload.
inline std::optional<Turn> enumFromRawValue(std::type_identity<Turn>, NSInteger raw)
{
    // The range is checked before the cast: 3 becomes Left, 7 becomes nothing. A new member needs
    // a wider range here.
    return raw >= 0 && raw <= 3 ? std::optional(static_cast<Turn>(raw)) : std::nullopt;
}

enum class Mode { Grabbing, Exporting };
inline std::string rawValue(Mode mode)
{
    // Every mode other than Grabbing is written as "Exporting", so a third member must be added
    // here as well as in the reverse conversion.
    return mode == Mode::Grabbing ? "Grabbing" : "Exporting";
}
inline std::optional<Mode> enumFromRawValue(std::type_identity<Mode>, const std::string& raw)
{
    if (raw == "Grabbing")
        return Mode::Grabbing;
    if (raw == "Exporting")
        return Mode::Exporting;
    return std::nullopt;
}

class EditionState : public NSObject, public NSCoding {
public:
    Turn turn = Turn::Up;
    bool flipped = false;

    void encodeWithCoder(NSCoder& coder) const override
    {
        // These key strings are the archive format and differ from the field names; initWithCoder
        // must read the same ones.
        encodeCodableIntEnum(coder, turn, "orientation");
        coder.encodeBool(flipped, "horizontalFlipped");
    }
    // No state for an orientation that no member has.
    static std::shared_ptr<EditionState> initWithCoder(NSCoder& coder)
    {
        const auto turn = decodeCodableIntEnumForKey<Turn>(coder, "orientation");
        if (!turn)
            return nullptr;
        auto state = std::make_shared<EditionState>();
        state->turn = *turn;
        state->flipped = coder.decodeBoolForKey("horizontalFlipped");
        return state;
    }
};

// Edition is not an NSObject, so it gets its archived form from CodingState, codingState() and the
// constructor that takes the state back.
struct Edition {
    using CodingState = EditionState;
    Turn turn = Turn::Up;
    bool flipped = false;

    Edition() = default;
    Edition(Turn t, bool f) : turn(t), flipped(f) {}
    explicit Edition(const EditionState& state) : turn(state.turn), flipped(state.flipped) {}
    std::shared_ptr<EditionState> codingState() const
    {
        auto state = std::make_shared<EditionState>();
        state->turn = turn;
        state->flipped = flipped;
        return state;
    }
    friend bool operator==(const Edition&, const Edition&) = default;
};

// An item that archives a time, an edition and a name.
class Item : public NSObject, public NSCoding {
public:
    double time = 0;
    Edition edition;
    std::string title;

    void encodeWithCoder(NSCoder& coder) const override
    {
        coder.encodeDouble(time, "time");
        encodeCodableStuct(coder, edition, "edition");
        encodeString(coder, title, "title");
    }
    static std::shared_ptr<Item> initWithCoder(NSCoder& coder)
    {
        // The edition is read first because it alone can refuse the item. Values are found by key,
        // so this order need not match the order of writing. A title that is missing or not a
        // string becomes empty instead.
        const auto edition = decodeCodableStuctForKey<Edition>(coder, "edition");
        if (!edition)
            return nullptr;
        auto item = std::make_shared<Item>();
        item->time = coder.decodeDoubleForKey("time");
        item->edition = *edition;
        item->title = decodeStringForKey(coder, "title").value_or("");
        return item;
    }
};

// An object of a class that is not registered.
class Unregistered : public NSObject, public NSCoding {
public:
    void encodeWithCoder(NSCoder&) const override {}
};

// Writes itself again inside itself, without end.
class Endless : public NSObject, public NSCoding {
public:
    // Each call creates a new object, so the nesting never comes back to one that was already
    // written.
    void encodeWithCoder(NSCoder& coder) const override { coder.encodeObject(std::make_shared<Endless>(), "again"); }
    static std::shared_ptr<Endless> initWithCoder(NSCoder&) { return std::make_shared<Endless>(); }
};

inline void registerClasses()
{
    // The static local runs the registrations once, on the first call, even if several threads or
    // tests call this function.
    static const bool registered = [] {
        NSKeyedArchiver::registerClass<EditionState>("EditionState");
        NSKeyedArchiver::registerClass<Item>("Item");
        NSKeyedArchiver::registerClass<Endless>("Endless");
        // A vector cannot encode itself, so the registration supplies both directions: {3, 1} is
        // stored as an NSArray under "indexes".
        NSKeyedArchiver::registerValueType<std::vector<NSInteger>>(
            "IndexList",
            [](const std::vector<NSInteger>& list, NSCoder& coder) {
                NSArray values(list.begin(), list.end());
                coder.encodeObject(values, "indexes");
            },
            [](NSCoder& coder) -> std::optional<std::vector<NSInteger>> {
                const auto values = coder.decodeObjectForKey("indexes");
                if (!values || !values->array())
                    return std::nullopt;
                std::vector<NSInteger> list;
                for (const auto& value : *values->array()) {
                    // One element that is not an integer rejects the whole list, so a shortened
                    // list is never returned.
                    if (!value.number() || !value.number()->isInteger())
                        return std::nullopt;
                    list.push_back(value.number()->integerValue());
                }
                return list;
            });
        return true;
    }();
    (void)registered;
}

} // namespace ArchiveFixture
