// Drills as Python objects: brela::Drill and its parts, each field readable and writable, the
// file reader, and lists of players and parked sides that change the drill they belong to.

#include "bindings.h"

#include <brela/drill/drill.h>
#include <brela/drill/drill_file.h>
#include <brela/drill/outcome.h>
#include <brela/trainer/trainer_command.h>
#include <brela/util/random.h>

#include <sstream>
#include <type_traits>
#include <vector>

namespace brela {
namespace python {

namespace {

/*
  A list of a drill (players, parking) seen from Python. Its items are handed out by
  reference, so that d.players[0].goalie = True changes the drill; to keep those references
  valid, the vector gets all its room before Python first sees it and never grows beyond that
  room (a drill lists at most 22 players and 2 parked sides, far below it). A removed item is
  plain data whose destruction leaves its storage as it was.
*/
constexpr std::size_t LIST_ROOM = 64;

// Holds no items of its own, only a pointer to a vector inside a drill, so several ItemList
// objects may stand for the same vector and each sees the changes made through the others. A new
// one is made at each read of players or parking.
template<class T>
struct ItemList
{
    // A member with a destructor of its own, such as a std::string, added to PlayerPlacement or
    // Parking stops the build here. Python may still hold a reference to a slot that erase() or
    // clear() has emptied, and reading it relies on the bytes still being there.
    static_assert(std::is_trivially_destructible<T>::value,
                  "references into the list outlive removed items");
    std::vector<T>* items;
    // The pointer is kept, not the text, so it has to outlive the list; the callers pass string
    // literals. It is the word that index() and roomFor() put in their messages.
    const char* what;

    ItemList(std::vector<T>& v, const char* w)
        : items(&v)
        , what(w)
    {
        // reserve() may move the items, so it has to happen here, before any reference is handed
        // out. Once the room is there this is skipped, and a later ItemList on the same vector
        // leaves the storage in place. A copied Drill need not bring the room along, which is why
        // it is checked at each construction.
        if (v.capacity() < LIST_ROOM) {
            v.reserve(LIST_ROOM);
        }
    }

    // Turns a Python index into a position, counting negative ones from the end. With three items,
    // -1 gives 2 and -3 gives 0, while 3 and -4 raise IndexError; with an empty list every index
    // raises.
    std::size_t index(long i) const
    {
        const long n = static_cast<long>(items->size());
        if (i < 0) {
            i += n;
        }
        if (i < 0 || i >= n) {
            throw py::index_error(std::string(what) + " index out of range");
        }
        return static_cast<std::size_t>(i);
    }

    // Must come before any growth: past the capacity the vector would reallocate and leave the
    // references held by Python dangling. With a capacity of 64 and 22 items, 42 more are accepted
    // and 43 raise ValueError.
    void roomFor(std::size_t more) const
    {
        if (items->size() + more > items->capacity()) {
            throw py::value_error(std::string("a drill's ") + what + " hold at most " +
                                  std::to_string(items->capacity()) + " entries");
        }
    }
};

// Walks by position and not by vector iterator, so changes of the list during a loop do not
// invalidate it.
template<class T>
struct ItemIterator
{
    py::object list; // keeps the list, and through it the drill, alive
    // Points into the C++ object held by the Python object in list, so the two must be set
    // together, as __iter__ of the list does.
    ItemList<T>* items;
    std::size_t next;
};

// Reads a whole Python iterable into a vector of its own. An item that does not convert to T
// throws from here, before the callers have touched the drill, so a bad item leaves the list as it
// was.
template<class T>
std::vector<T> itemsFrom(const py::iterable& source)
{
    std::vector<T> out;
    for (py::handle item : source) {
        out.push_back(item.cast<T>());
    }
    return out;
}

// Replaces the whole content, all or nothing: the conversion and the size check both come before
// the first write. References taken earlier stay valid but show whatever now stands in their slot.
template<class T>
void assignItems(std::vector<T>& target, const py::iterable& source, const char* what)
{
    // copied first: the source may be this very list
    const std::vector<T> fresh = itemsFrom<T>(source);
    // Built for the effect of its constructor: it gives the target its room if nobody has read the
    // list yet, so that the capacity tested below is the full one.
    ItemList<T> list(target, what);
    if (fresh.size() > target.capacity()) {
        throw py::value_error(std::string("a drill's ") + what + " hold at most " +
                              std::to_string(target.capacity()) + " entries");
    }
    // within the room: assign() keeps the storage
    target.assign(fresh.begin(), fresh.end());
}

// Registers two Python classes for one item type, the list and its iterator. Items are handed out
// by reference and taken in by copy: changing d.players[0] changes the drill, while changing an
// object after it was appended does not.
template<class T>
void bindItemList(py::module_& m, const char* name, const char* doc)
{
    using List = ItemList<T>;
    using Iterator = ItemIterator<T>;
    const std::string iterator_name = std::string(name) + "Iterator";
    py::class_<Iterator>(m, iterator_name.c_str())
        .def("__iter__", [](py::object self) { return self; })
        .def(
            "__next__",
            [](Iterator& it) -> T& {
                // The size is read afresh at each step, as Python's own list does. An item
                // appended during the loop is still visited; if the loop deletes item 0 while
                // standing on it, next is already 1 and the item that moved into slot 0 is
                // skipped.
                if (it.next >= it.items->items->size()) {
                    throw py::stop_iteration();
                }
                // The T& in the lambda's signature matters: with a deduced return type the item
                // would be copied, and "for p in d.players: p.goalie = False" would change only
                // the copies. The reference policy ties the item to the iterator, which in turn
                // holds the list.
                return (*it.items->items)[it.next++];
            },
            py::return_value_policy::reference_internal);

    py::class_<List>(m, name, doc)
        .def("__len__", [](const List& l) { return l.items->size(); })
        .def(
            "__getitem__", [](List& l, long i) -> T& { return (*l.items)[l.index(i)]; },
            py::return_value_policy::reference_internal)
        .def("__setitem__", [](List& l, long i, const T& value) { (*l.items)[l.index(i)] = value; })
        .def("__delitem__",
             [](List& l, long i) {
                 // The items behind the removed one move down a slot. A reference held by Python
                 // names the slot and not the item, so after del players[0] an earlier players[0]
                 // shows what was players[1].
                 l.items->erase(l.items->begin() + static_cast<long>(l.index(i)));
             })
        .def("__iter__",
             [](py::object self) {
                 // Storing self in the iterator keeps the list object alive, so the raw pointer
                 // beside it holds even for iter(d.players), where nothing else keeps the
                 // temporary list.
                 return Iterator{self, &self.cast<List&>(), 0};
             })
        .def(
            "append",
            [](List& l, const T& value) {
                // The check has to precede push_back(), which would otherwise reallocate without a
                // word once the room is full.
                l.roomFor(1);
                l.items->push_back(value);
            },
            py::arg("item"))
        .def(
            "insert",
            [](List& l, long i, const T& value) {
                l.roomFor(1);
                const long n = static_cast<long>(l.items->size());
                // Positions are clamped as in Python's list.insert, not refused as in index().
                // With three items, -1 becomes 2 (before the last), -10 becomes 0 and 10 becomes
                // 3, which appends.
                if (i < 0) {
                    i = std::max(0L, i + n);
                }
                i = std::min(i, n);
                l.items->insert(l.items->begin() + i, value);
            },
            py::arg("index"), py::arg("item"))
        .def(
            "extend",
            [](List& l, const py::iterable& source) {
                // Taken in full first, for two reasons: the number of items of a general iterable
                // is known only after reading it, and for d.players.extend(d.players) the loop
                // would otherwise chase a list that grows under it. Either all items are added or
                // none.
                const std::vector<T> more = itemsFrom<T>(source);
                l.roomFor(more.size());
                l.items->insert(l.items->end(), more.begin(), more.end());
            },
            py::arg("items"))
        .def(
            "pop",
            [](List& l, long i) {
                const std::size_t k = l.index(i);
                // Copied out before erase(), which overwrites the slot with the next item. The
                // caller gets an object of its own, no longer tied to the drill. On an empty list
                // index() has already raised IndexError.
                T value = (*l.items)[k];
                l.items->erase(l.items->begin() + static_cast<long>(k));
                return value;
            },
            py::arg("index") = -1)
        .def("clear", [](List& l) { l.items->clear(); })
        .def("__repr__", [](py::object self) {
            // Collects the items in a Python list so that the brackets, the commas and each item's
            // own __repr__ come from Python. The items are copied into it, so the drill is only
            // read.
            py::list copies;
            for (const T& item : *self.cast<List&>().items) {
                copies.append(py::cast(item));
            }
            return py::repr(copies);
        });
}

/*
  A plain struct built from keyword arguments, each set as an attribute of the Python object,
  so that the conversions of the attributes apply: Launch(enabled=True, speed_min=1.5).
*/
template<class T>
T fromKeywords(const py::kwargs& kwargs, const char* type_name)
{
    // Starts from a default T inside a Python object, so fields not named keep the C++ defaults.
    // The cast makes the object directly and does not run the keyword constructor, so there is no
    // recursion.
    py::object object = py::cast(T());
    for (const auto& item : kwargs) {
        const std::string key = item.first.cast<std::string>();
        // Read with a default of None so that an unknown name does not throw here; hasattr() below
        // then tells a missing attribute from one whose value is None.
        const py::object current = py::getattr(object, key.c_str(), py::none());
        // Refuses names that are not data fields. Underscore names such as __class__ exist on
        // every object, and methods are found by being callable: Area(point=...) is refused
        // because point is a static method there.
        if (key.empty() || key[0] == '_' || !py::hasattr(object, key.c_str()) ||
            PyCallable_Check(current.ptr()))
        {
            throw py::type_error(std::string(type_name) +
                                 "() got an unexpected keyword argument '" + key + "'");
        }
        // Goes through the property setter, so a bad value raises the same error as a plain
        // assignment would. For Drill(players=[...]) this is the setter that runs assignItems().
        object.attr(key.c_str()) = item.second;
    }
    // Returns a copy of the struct, since the Python object that was filled goes away with this
    // call.
    return object.cast<T>();
}

// Numbers and strings in the __repr__ texts pass through Python's repr, which quotes strings and
// gives floats in their shortest exact form: 0.1 stays 0.1, where std::to_string would write
// 0.100000.
std::string text(py::handle value)
{
    return py::repr(value).cast<std::string>();
}

// Needs a Python conversion for Vector2D, which is not set up in bindDrill().
std::string vectorText(const Vector2D& v)
{
    return text(py::cast(v));
}

// The one table of kind names: the kind property reads it, and areaKindFromName() searches it. The
// return after the switch serves only a value outside the enumeration.
const char* areaKindName(Area::Kind kind)
{
    switch (kind) {
    case Area::POINT:
        return "point";
    case Area::RECTANGLE:
        return "rectangle";
    case Area::CIRCLE:
        return "circle";
    case Area::RING:
        return "ring";
    }
    return "point";
}

// Inverts areaKindName() by trying each kind, so spellings are kept in one place, but a new kind
// must also join the list in this loop. The match is exact: "Circle" raises ValueError.
Area::Kind areaKindFromName(const std::string& name)
{
    for (Area::Kind k : {Area::POINT, Area::RECTANGLE, Area::CIRCLE, Area::RING}) {
        if (name == areaKindName(k)) {
            return k;
        }
    }
    throw py::value_error("Area.kind: \"point\", \"rectangle\", \"circle\" or \"ring\", not \"" +
                          name + "\"");
}

// Writes the call that would build the area, with just the fields its kind uses. A circle's radius
// is taken from radius_max; a radius_min set on it does not show.
std::string areaText(const Area& a)
{
    switch (a.kind) {
    case Area::POINT:
        return "Area.point(" + vectorText(a.center) + ")";
    case Area::RECTANGLE:
        return "Area.rectangle(" + vectorText(a.min) + ", " + vectorText(a.max) + ")";
    case Area::CIRCLE:
        return "Area.circle(" + vectorText(a.center) + ", " + text(py::float_(a.radius_max)) + ")";
    case Area::RING:
        return "Area.ring(" + vectorText(a.center) + ", " + text(py::float_(a.radius_min)) + ", " +
               text(py::float_(a.radius_max)) + ")";
    }
    return "Area()";
}

// Serves both directions like areaKindName(): facingKindFromName() compares against these names.
const char* facingKindName(Facing::Kind kind)
{
    switch (kind) {
    case Facing::NONE:
        return "none";
    case Facing::ANGLE:
        return "angle";
    case Facing::POINT:
        return "point";
    case Facing::BALL:
        return "ball";
    }
    return "none";
}

// A kind added to Facing has to be added to this list as well, or Python could read its name but
// not set it.
Facing::Kind facingKindFromName(const std::string& name)
{
    for (Facing::Kind k : {Facing::NONE, Facing::ANGLE, Facing::POINT, Facing::BALL}) {
        if (name == facingKindName(k)) {
            return k;
        }
    }
    throw py::value_error("Facing.kind: \"none\", \"angle\", \"point\" or \"ball\", not \"" + name +
                          "\"");
}

// Shows only what the kind uses, so an angle left over from before a change of kind to "ball" does
// not appear.
std::string facingText(const Facing& f)
{
    switch (f.kind) {
    case Facing::NONE:
        return "Facing.none()";
    case Facing::ANGLE:
        return "Facing.towards_angle(" + text(py::float_(f.angle)) + ")";
    case Facing::POINT:
        return "Facing.towards_point(" + vectorText(f.point) + ")";
    case Facing::BALL:
        return "Facing.towards_ball()";
    }
    return "Facing.none()";
}

std::string playerRefText(const PlayerRef& p)
{
    return "PlayerRef(" + text(sideToPy(p.side)) + ", " + text(unumToPy(p.unum)) + ")";
}

// The play mode a set-up asks for: its server name, None for PM_Null (the set-up leaves it).
py::object playModeToPy(PlayMode mode)
{
    if (mode == PM_Null) {
        return py::none();
    }
    return py::str(playModeName(mode));
}

// The inverse of playModeToPy(). Both None and the string "none" give PM_Null; a name the library
// does not know raises ValueError, and since the caller assigns only the returned value, the drill
// keeps its old mode.
PlayMode playModeFromPy(py::handle value)
{
    if (value.is_none()) {
        return PM_Null;
    }
    const std::string name = py::cast<std::string>(value);
    if (name == "none") {
        return PM_Null;
    }
    PlayMode mode = PM_Null;
    if (!playModeFromName(name, mode)) {
        throw py::value_error("play_mode: \"" + name +
                              "\" is no play mode of the server (\"play_on\", \"kick_in_l\", ...)");
    }
    return mode;
}

// Side-valued fields of a struct: "l", "r" or None in Python.
template<class T>
void sideField(py::class_<T>& cls, const char* name, SideID T::*field, const char* doc)
{
    // The lambdas capture the member pointer and the name by value and live as long as the class,
    // so name must be a string literal or something as lasting. It also labels the error when
    // sideFromPy() refuses a value.
    cls.def_property(
        name, [field](const T& t) { return sideToPy(t.*field); },
        [field, name](T& t, py::handle v) { t.*field = sideFromPy(v, name); }, doc);
}

// A PlayerRef field whose setter takes whatever playerRefFromPy() accepts, a (side, unum) pair
// included.
template<class T>
void playerField(py::class_<T>& cls, const char* name, PlayerRef T::*field, const char* doc)
{
    // The getter returns a copy, unlike def_readwrite: p.player.unum = 5 changes only that copy,
    // and p.player = ("l", 5) is the way to change the field. p.area, bound with def_readwrite,
    // can be changed in place.
    cls.def_property(
        name, [field](const T& t) { return t.*field; },
        [field, name](T& t, py::handle v) { t.*field = playerRefFromPy(v, name); }, doc);
}

// Reads from the given text, or from the file at path when the pointer is null. Failure is a value
// here and not an exception: exactly one of the two entries of the returned pair is None, and the
// caller has to look.
py::tuple readDrill(const std::string& path, const std::string* text_or_null)
{
    Drill drill;
    std::string error;
    const bool ok = text_or_null ? readDrillText(*text_or_null, path, drill, error)
                                 : readDrillFile(path, drill, error);
    if (!ok) {
        return py::make_tuple(py::none(), error);
    }
    // make_tuple copies the local drill into a Python object of its own, so nothing refers to this
    // stack frame afterwards.
    return py::make_tuple(drill, py::none());
}

} // namespace

// The order of the sections matters. Default arguments such as Area() and Facing() are turned into
// Python objects while the constructors are being registered, so Area and Facing must be
// registered before PlayerPlacement and Parking, or importing the module fails.
void bindDrill(py::module_& m)
{
    // -- PlayerRef ----------------------------------------------------------------------------
    py::class_<PlayerRef> player_ref(
        m, "PlayerRef",
        "A player named by side and uniform number: side \"l\", \"r\" or None (any player at "
        "all), unum 1..11 or None (any player of the side). A (side, unum) pair does too.");
    // the pair first: the other form would take a tuple for a side
    player_ref
        .def(py::init([](const py::tuple& pair) { return playerRefFromPy(pair, "PlayerRef"); }),
             py::arg("pair"))
        .def(py::init([](py::handle side, py::handle unum) {
                 return PlayerRef(sideFromPy(side, "PlayerRef.side"),
                                  unumFromPy(unum, "PlayerRef.unum"));
             }),
             py::arg("side") = py::none(), py::arg("unum") = py::none())
        .def_property(
            "side", [](const PlayerRef& p) { return sideToPy(p.side); },
            [](PlayerRef& p, py::handle v) { p.side = sideFromPy(v, "PlayerRef.side"); })
        .def_property(
            "unum", [](const PlayerRef& p) { return unumToPy(p.unum); },
            [](PlayerRef& p, py::handle v) { p.unum = unumFromPy(v, "PlayerRef.unum"); })
        .def("anyone", &PlayerRef::anyone)
        .def("any_of_side", &PlayerRef::anyOfSide)
        .def("__eq__",
             [](const PlayerRef& a, py::handle b) {
                 // A value that does not convert to a player makes the comparison False instead of
                 // raising. A pair converts, so PlayerRef("l", 9) == ("l", 9) is True.
                 try {
                     return a == playerRefFromPy(b, "PlayerRef");
                 }
                 catch (const std::exception&) {
                     return false;
                 }
             })
        .def("__hash__",
             [](const PlayerRef& p) { return py::hash(py::make_tuple(p.side, p.unum)); })
        .def("__iter__",
             [](const PlayerRef& p) {
                 // Makes "side, unum = ref" work, with the same Python values as the two
                 // properties.
                 return py::iter(py::make_tuple(sideToPy(p.side), unumToPy(p.unum)));
             })
        .def("__repr__", &playerRefText);
    // Lets bound functions that take a PlayerRef accept a tuple directly; it works through the
    // pair constructor above.
    py::implicitly_convertible<py::tuple, PlayerRef>();

    // -- Area ---------------------------------------------------------------------------------
    py::class_<Area> area(m, "Area",
                          "Where a set-up puts something: a point, or a spot drawn uniformly from "
                          "a rectangle, a circle or a ring. Build one with Area.point(), "
                          "Area.rectangle(), Area.circle() or Area.ring().");
    // Area(kind="circle", center=c, radius_max=5) sets the fields one by one, and the kind setter
    // does not look at the others.
    area.def(py::init([](const py::kwargs& kw) { return fromKeywords<Area>(kw, "Area"); }))
        .def_static("point", &Area::point, py::arg("spot"))
        .def_static("rectangle", &Area::rectangle, py::arg("min"), py::arg("max"))
        .def_static("circle", &Area::circle, py::arg("center"), py::arg("radius"))
        .def_static("ring", &Area::ring, py::arg("center"), py::arg("radius_min"),
                    py::arg("radius_max"))
        .def_property(
            "kind", [](const Area& a) { return areaKindName(a.kind); },
            [](Area& a, const std::string& k) { a.kind = areaKindFromName(k); },
            "\"point\", \"rectangle\", \"circle\" or \"ring\"")
        .def_readwrite("center", &Area::center, "point: the spot; circle, ring: the centre")
        .def_readwrite("min", &Area::min, "rectangle: the corner of the smaller x and y")
        .def_readwrite("max", &Area::max, "rectangle: the corner of the larger x and y")
        .def_readwrite("radius_min", &Area::radius_min)
        .def_readwrite("radius_max", &Area::radius_max)
        .def("draw", &Area::draw, "a spot of the area, drawn from the process-wide random engine")
        .def("contains", &Area::contains, py::arg("point"), "edges included")
        .def("__repr__", &areaText);

    // -- Facing -------------------------------------------------------------------------------
    py::class_<Facing> facing(m, "Facing",
                              "Which way a placed player faces: Facing.none() (the server's "
                              "choice), towards_angle(degrees), towards_point(p), towards_ball().");
    facing.def(py::init([](const py::kwargs& kw) { return fromKeywords<Facing>(kw, "Facing"); }))
        .def_static("none", &Facing::none)
        .def_static("towards_angle", &Facing::towardsAngle, py::arg("degrees"))
        .def_static("towards_point", &Facing::towardsPoint, py::arg("point"))
        .def_static("towards_ball", &Facing::towardsBall)
        .def_property(
            "kind", [](const Facing& f) { return facingKindName(f.kind); },
            [](Facing& f, const std::string& k) { f.kind = facingKindFromName(k); },
            "\"none\", \"angle\", \"point\" or \"ball\"")
        .def_readwrite("angle", &Facing::angle, "degrees, for kind \"angle\"")
        .def_readwrite("point", &Facing::point, "for kind \"point\"")
        .def("__repr__", &facingText);

    // -- PlayerPlacement ----------------------------------------------------------------------
    py::class_<PlayerPlacement> placement(m, "PlayerPlacement",
                                          "One listed player of the drill and where each set-up "
                                          "puts it.");
    placement.def(
        py::init([](py::handle player, const Area& where, const Facing& face, bool goalie) {
            // The player arrives as a plain handle so that playerRefFromPy() does the conversion
            // and names the argument in its error. Area and facing are copied, so the default
            // objects shared by all calls stay unchanged when a placement is edited later.
            PlayerPlacement p;
            p.player = playerRefFromPy(player, "PlayerPlacement.player");
            p.area = where;
            p.facing = face;
            p.goalie = goalie;
            return p;
        }),
        py::arg("player") = py::none(), py::arg("area") = Area(), py::arg("facing") = Facing(),
        py::arg("goalie") = false);
    playerField(placement, "player", &PlayerPlacement::player, "the player, a PlayerRef");
    placement.def_readwrite("area", &PlayerPlacement::area)
        .def_readwrite("facing", &PlayerPlacement::facing)
        .def_readwrite("goalie", &PlayerPlacement::goalie,
                       "the side's goalkeeper (tells the reader and the stand-in who is)")
        .def("__repr__", [](const PlayerPlacement& p) {
            return "PlayerPlacement(" + playerRefText(p.player) + ", " + areaText(p.area) + ", " +
                   facingText(p.facing) + (p.goalie ? ", goalie=True)" : ")");
        });

    // -- BallPlacement ------------------------------------------------------------------------
    py::class_<BallPlacement> ball(m, "BallPlacement",
                                   "Where each set-up puts the ball: a spot of area, or the spot "
                                   "of the listed player at_player plus offset; with velocity.");
    ball.def(py::init(
        [](const py::kwargs& kw) { return fromKeywords<BallPlacement>(kw, "BallPlacement"); }));
    ball.def_readwrite("area", &BallPlacement::area);
    // Through playerField and not def_readwrite, so BallPlacement(at_player=("l", 9)) works and
    // errors carry the field's name.
    playerField(ball, "at_player", &BallPlacement::at_player,
                "a listed player (unum None: not at a player)");
    ball.def_readwrite("offset", &BallPlacement::offset)
        .def_readwrite("velocity", &BallPlacement::velocity)
        .def("__repr__", [](const BallPlacement& b) {
            // The number alone decides whether the ball goes to a player: a side without a number
            // prints as an area. Each form leaves out the fields of the other.
            if (b.at_player.unum != Unum_Unknown) {
                return "BallPlacement(at_player=" + playerRefText(b.at_player) +
                       ", offset=" + vectorText(b.offset) + ", velocity=" + vectorText(b.velocity) +
                       ")";
            }
            return "BallPlacement(area=" + areaText(b.area) +
                   ", velocity=" + vectorText(b.velocity) + ")";
        });

    // -- Parking ------------------------------------------------------------------------------
    py::class_<Parking> parking(m, "Parking",
                                "Every other player of a side, moved into an area at each set-up.");
    // The side has None as its default, so Parking() can be built first and given its side
    // afterwards.
    parking.def(py::init([](py::handle side, const Area& where, const Facing& face) {
                    Parking p;
                    p.side = sideFromPy(side, "Parking.side");
                    p.area = where;
                    p.facing = face;
                    return p;
                }),
                py::arg("side") = py::none(), py::arg("area") = Area(),
                py::arg("facing") = Facing());
    sideField(parking, "side", &Parking::side, "\"l\" or \"r\"");
    parking.def_readwrite("area", &Parking::area)
        .def_readwrite("facing", &Parking::facing)
        .def("__repr__", [](const Parking& p) {
            return "Parking(" + text(sideToPy(p.side)) + ", " + areaText(p.area) + ", " +
                   facingText(p.facing) + ")";
        });

    // -- Launch -------------------------------------------------------------------------------
    py::class_<Launch> launch(m, "Launch",
                              "The launch: after_cycles steps after the set-up the ball leaves "
                              "its spot towards target_point (or target_player's spot when "
                              "at_player) with a speed drawn from [speed_min, speed_max) (0: the "
                              "server's maximum), turned by a deviation drawn from "
                              "[deviation_min, deviation_max) degrees.");
    launch.def(py::init([](const py::kwargs& kw) { return fromKeywords<Launch>(kw, "Launch"); }))
        .def_readwrite("enabled", &Launch::enabled)
        .def_readwrite("after_cycles", &Launch::after_cycles)
        .def_readwrite("at_player", &Launch::at_player)
        .def_readwrite("target_point", &Launch::target_point);
    // Breaks the chain because playerField works on the class object; the remaining fields go on
    // from launch again.
    playerField(launch, "target_player", &Launch::target_player, "for at_player");
    launch.def_readwrite("speed_min", &Launch::speed_min)
        .def_readwrite("speed_max", &Launch::speed_max)
        .def_readwrite("deviation_min", &Launch::deviation_min)
        .def_readwrite("deviation_max", &Launch::deviation_max)
        .def_readwrite("restart_on_touch", &Launch::restart_on_touch);

    // -- EndConditions ------------------------------------------------------------------------
    // A new condition of the library is one more line here.
    py::class_<EndConditions> end(m, "EndConditions",
                                  "The conditions that end an episode, checked every step in "
                                  "this order: goal, captured, reached, out_of_bounds, "
                                  "out_of_region, out_of_time, the trainer's own, stopped.");
    end.def(py::init(
        [](const py::kwargs& kw) { return fromKeywords<EndConditions>(kw, "EndConditions"); }));
    end.def_readwrite("goal", &EndConditions::goal)
        .def_readwrite("captured", &EndConditions::captured);
    sideField(end, "captured_side", &EndConditions::captured_side, "\"l\" or \"r\"");
    end.def_readwrite("captured_cycles", &EndConditions::captured_cycles)
        .def_readwrite("reached", &EndConditions::reached);
    playerField(end, "reached_by", &EndConditions::reached_by,
                "who must reach the ball (unum None: any of the side; side None: anyone)");
    end.def_readwrite("out_of_bounds", &EndConditions::out_of_bounds)
        .def_readwrite("out_of_region", &EndConditions::out_of_region)
        .def_readwrite("region", &EndConditions::region, "a rectangle, circle or ring")
        .def_readwrite("time_limit", &EndConditions::time_limit, "cycles; 0: no out_of_time")
        .def_readwrite("stopped", &EndConditions::stopped)
        .def_property_readonly(
            "custom",
            [](const EndConditions& e) {
                // A new list at each read, holding names only, and the property has no setter:
                // changing the list in Python leaves the conditions alone.
                py::list names;
                for (const CustomCondition& c : e.custom) {
                    names.append(c.name);
                }
                return names;
            },
            "the names of conditions set in C++ (a Python trainer adds its own with "
            "add_condition)");

    // -- Drill --------------------------------------------------------------------------------
    bindItemList<PlayerPlacement>(m, "PlayerList",
                                  "The drill's listed players: a list whose changes change the "
                                  "drill.");
    // Parking is registered above, so its items convert; the shared template gives this list the
    // same rules of room and references as PlayerList.
    bindItemList<Parking>(m, "ParkingList",
                          "The drill's parked sides: a list whose changes change the drill.");

    py::class_<Drill> drill(m, "Drill",
                            "A training drill as data: how each episode is set up, whether and "
                            "how the ball is launched, which conditions end it. load_drill() reads "
                            "one from a file; every field can be set from Python.");
    // Lists and parts can be given at once, as in Drill(name="x", players=[p],
    // launch=Launch(enabled=True)); players and parking are copied in by their setters.
    drill.def(py::init([](const py::kwargs& kw) { return fromKeywords<Drill>(kw, "Drill"); }))
        .def_readwrite("name", &Drill::name)
        .def_property(
            "start",
            [](const Drill& d) {
                return d.start == Drill::Start::AFTER_END ? "after_end" : "at_once";
            },
            [](Drill& d, const std::string& s) {
                // An unknown name throws before anything is assigned, so start keeps its value.
                if (s == "at_once") {
                    d.start = Drill::Start::AT_ONCE;
                }
                else if (s == "after_end") {
                    d.start = Drill::Start::AFTER_END;
                }
                else {
                    throw py::value_error("Drill.start: \"at_once\" or \"after_end\", not \"" + s +
                                          "\"");
                }
            },
            "\"at_once\", or \"after_end\": the first set-up waits for the end conditions")
        .def_readwrite("recover", &Drill::recover)
        .def_readwrite("place_ball", &Drill::place_ball)
        .def_readwrite("ball", &Drill::ball)
        .def_property(
            "play_mode", [](const Drill& d) { return playModeToPy(d.play_mode); },
            [](Drill& d, py::handle v) { d.play_mode = playModeFromPy(v); },
            "the server's name of the mode each set-up asks for (\"play_on\"); None leaves it")
        .def_property(
            "players", [](Drill& d) { return ItemList<PlayerPlacement>(d.players, "players"); },
            [](Drill& d, const py::iterable& v) { assignItems(d.players, v, "players"); },
            py::keep_alive<0, 1>())
        .def_property(
            "parking", [](Drill& d) { return ItemList<Parking>(d.parking, "parking"); },
            [](Drill& d, const py::iterable& v) { assignItems(d.parking, v, "parking"); },
            py::keep_alive<0, 1>())
        .def_readwrite("say", &Drill::say)
        .def_readwrite("launch", &Drill::launch)
        .def_readwrite("end", &Drill::end)
        .def("needs_referee", &Drill::needsReferee,
             "a condition rests on the referee's calls: the trainer turns its ear on")
        .def(
            "check",
            [](const Drill& d) {
                // An empty string from check() means no problem, and the method then returns None;
                // any other text becomes the message of the exception.
                const std::string problem = d.check();
                if (!problem.empty()) {
                    raiseError("DrillError", problem);
                }
            },
            "None when the drill can be played; otherwise raises DrillError (a ValueError) with "
            "what is wrong, as the file reader would refuse it")
        .def("copy", [](const Drill& d) { return Drill(d); })
        .def("__copy__", [](const Drill& d) { return Drill(d); })
        .def(
            "__deepcopy__", [](const Drill& d, py::handle) { return Drill(d); }, py::arg("memo"))
        .def("__repr__", [](const Drill& d) {
            // The name goes through text(), so it is quoted and its special characters are
            // escaped: <Drill 'x': 2 players, 1 parked sides, a launch>.
            std::ostringstream os;
            os << "<Drill " << text(py::str(d.name)) << ": " << d.players.size() << " players, "
               << d.parking.size() << " parked sides" << (d.launch.enabled ? ", a launch" : "")
               << ">";
            return os.str();
        });

    m.def(
        "_read_drill_file", [](const std::string& path) { return readDrill(path, nullptr); },
        py::arg("path"), "(drill, None), or (None, the reader's error line)");
    // Inside this lambda text is the parameter and hides the helper text() above. It is passed by
    // address, which is what makes readDrill() parse it and not open path.
    m.def(
        "_read_drill_text",
        [](const std::string& text, const std::string& path) { return readDrill(path, &text); },
        py::arg("text"), py::arg("path"));
    // The engine is shared by the whole process, so this also resets the sequence for other users
    // of RandomEngine::instance(), Area.draw() among them. A negative seed does not convert to
    // unsigned and raises TypeError.
    m.def(
        "seed_random", [](unsigned seed) { RandomEngine::instance().seed(seed); }, py::arg("seed"),
        "restarts the process-wide random engine from seed, as --seed does");
}

} // namespace python
} // namespace brela
