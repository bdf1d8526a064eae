#pragma once
// Records to and from JSON: a record lists its public fields in declaration order, base record
// first, with a member template `void Fields(V& v)` that calls v("name", member) for each.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace cf {

class JsonRecord;

namespace detail {
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
}  // namespace detail

class JsonRecord {
  public:
    template <class T>
    static std::string ToJson(T& record, bool pretty = false) {
        nlohmann::ordered_json j = nlohmann::ordered_json::object();
        Writer w{j};
        record.Fields(w);
        // Bytes that are not UTF-8 in a string field would make dump throw in the middle of a
        // save; they are written as U+FFFD instead.
        constexpr auto replace = nlohmann::ordered_json::error_handler_t::replace;
        return pretty ? j.dump(4, ' ', false, replace) : j.dump(-1, ' ', false, replace);
    }

    // Keys matched by name in any order; unknown keys ignored; a missing key keeps the record's
    // value. A text that does not parse, is not an object or holds a value of the wrong type
    // gives nothing and says why in *error. A key given twice in one object takes its last
    // value; *twice then names the keys.
    template <class T>
    static std::optional<T> FromJson(const std::string& text, std::string* error = nullptr,
                                     std::string* twice = nullptr) {
        T record{};
        try {
            std::vector<std::vector<std::string>> keys;  // of each object open, by depth
            auto j = nlohmann::ordered_json::parse(
                text, [&](int, nlohmann::ordered_json::parse_event_t event,
                          nlohmann::ordered_json& parsed) {
                    using E = nlohmann::ordered_json::parse_event_t;
                    if (event == E::object_start) {
                        keys.emplace_back();
                    } else if (event == E::object_end && !keys.empty()) {
                        keys.pop_back();
                    } else if (event == E::key && !keys.empty() && parsed.is_string()) {
                        const auto& key = parsed.get_ref<const std::string&>();
                        auto& seen = keys.back();
                        if (std::find(seen.begin(), seen.end(), key) != seen.end()) {
                            if (twice)
                                *twice += (twice->empty() ? "\"" : ", \"") + key + "\"";
                        } else {
                            seen.push_back(key);
                        }
                    }
                    return true;
                });
            if (!j.is_object())
                throw std::runtime_error("the text is not a JSON object");
            Reader r{j};
            record.Fields(r);
        } catch (const std::exception& e) {
            if (error)
                *error = e.what();
            return std::nullopt;
        }
        return record;
    }

    // A record lists its fields to a visitor; a list of records is written and read element by
    // element.
    template <class M>
    static constexpr bool IsRecordList() {
        if constexpr (detail::IsVector<M>::value)
            return IsRecord<typename M::value_type>();
        else
            return false;
    }
    template <class R>
    static constexpr bool IsRecord() {
        return requires(R r, Writer w) {
            r.Fields(w);
        };
    }

    struct Writer {
        nlohmann::ordered_json& j;
        template <class M>
        void operator()(const char* key, M& member) {
            if constexpr (IsRecordList<M>()) {
                nlohmann::ordered_json list = nlohmann::ordered_json::array();
                for (auto& item : member) {
                    nlohmann::ordered_json o = nlohmann::ordered_json::object();
                    Writer w{o};
                    item.Fields(w);
                    list.push_back(std::move(o));
                }
                j[key] = std::move(list);
            } else {
                j[key] = member;
            }
        }
    };
    struct Reader {
        const nlohmann::ordered_json& j;
        template <class M>
        void operator()(const char* key, M& member) {
            auto it = j.find(key);
            if (it == j.end())
                return;
            if constexpr (IsRecordList<M>()) {
                if (!it->is_array())
                    throw std::runtime_error(std::string("field \"") + key + "\" is not a list");
                M list;
                for (const auto& item : *it) {
                    if (!item.is_object())
                        throw std::runtime_error(std::string("an entry of \"") + key +
                                                 "\" is not an object");
                    typename M::value_type record{};
                    Reader r{item};
                    record.Fields(r);
                    list.push_back(std::move(record));
                }
                member = std::move(list);
            } else {
                ReadPlain(key, *it, member);
            }
        }
        template <class M>
        static void ReadPlain(const char* key, const nlohmann::ordered_json& value, M& member) {
            const auto* it = &value;
            bool ok = true;
            if constexpr (std::is_same_v<M, bool>) {
                ok = it->is_boolean();
            } else if constexpr (std::is_integral_v<M>) {
                // get<M> would wrap a number that does not fit the field.
                ok = it->is_number_integer() && FitsInteger<M>(*it);
            } else if constexpr (std::is_floating_point_v<M>) {
                // A double beyond the field's range does not convert to it.
                ok = it->is_number() && std::fabs(it->template get<double>()) <=
                                            static_cast<double>(std::numeric_limits<M>::max());
            }
            if (ok) {
                try {
                    member = it->template get<M>();
                } catch (const std::exception&) {
                    ok = false;
                }
            }
            if (!ok)
                throw std::runtime_error(std::string("field \"") + key + "\" has the wrong type");
        }
        template <class M>
        static bool FitsInteger(const nlohmann::ordered_json& v) {
            using L = std::numeric_limits<M>;
            if (v.is_number_unsigned())
                return v.get<std::uint64_t>() <= static_cast<std::uint64_t>(L::max());
            const std::int64_t n = v.get<std::int64_t>();
            if (n < 0)
                return L::is_signed && n >= static_cast<std::int64_t>(L::min());
            return static_cast<std::uint64_t>(n) <= static_cast<std::uint64_t>(L::max());
        }
    };
};

}  // namespace cf
