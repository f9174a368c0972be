/*
 * Builds synthetic datafiles in memory and writes them out as lines of the form answer, "|",
 * keywords. Two ranked vocabularies are turned into running sums of 1 / rank, and one seeded
 * generator feeds each random choice: words, counts, separators, capitals and sentence endings.
 * The entry maker appends whole entries to a string the caller owns, and the writer decides which
 * kind of entry comes next and empties that string in chunks. Since all choices share one random
 * sequence, adding, removing or reordering a single draw changes everything generated after it.
 */
#include "datafile_generator.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Words that glue sentences together: they appear in answers, rarely as keywords.
constexpr std::string_view FUNCTION_WORDS[] = {
    "the", "I",   "you",  "to",   "a",    "and",   "it",    "is",   "of",    "that",
    "in",  "me",  "my",   "we",   "for",  "what",  "this",  "be",   "on",    "your",
    "not", "do",  "have", "are",  "with", "can",   "so",    "but",  "all",   "just",
    "was", "at",  "if",   "they", "how",  "about", "there", "like", "would", "no",
    "yes", "one", "will", "up",   "out",  "when",  "them",  "some", "more",  "very",
    "an",  "or",  "our",  "his",  "her",  "from",  "by",    "than", "then",  "who",
};

// Words that people pick as keywords, roughly the commoner first.
constexpr std::string_view CONTENT_WORDS[] = {
    "hello",     "hi",        "good",      "time",    "love",       "know",      "think",
    "day",       "people",    "work",      "night",   "thanks",     "friend",    "home",
    "help",      "money",     "life",      "world",   "game",       "name",      "computer",
    "music",     "weather",   "school",    "food",    "morning",    "family",    "today",
    "year",      "house",     "city",      "water",   "book",       "movie",     "phone",
    "car",       "job",       "question",  "problem", "idea",       "story",     "party",
    "week",      "weekend",   "coffee",    "beer",    "sleep",      "dream",     "smoke",
    "bye",       "sorry",     "please",    "weird",   "funny",      "happy",     "sad",
    "angry",     "tired",     "bored",     "hungry",  "cold",       "hot",       "rain",
    "snow",      "sun",       "summer",    "winter",  "spring",     "autumn",    "birthday",
    "holiday",   "christmas", "vacation",  "beach",   "mountain",   "river",     "forest",
    "garden",    "flower",    "tree",      "dog",     "cat",        "bird",      "fish",
    "horse",     "animal",    "pizza",     "cake",    "tea",        "wine",      "dinner",
    "lunch",     "breakfast", "kitchen",   "bed",     "room",       "door",      "window",
    "street",    "road",      "train",     "bus",     "plane",      "travel",    "trip",
    "country",   "language",  "english",   "german",  "french",     "math",      "science",
    "history",   "art",       "picture",   "photo",   "video",      "song",      "band",
    "guitar",    "piano",     "dance",     "sport",   "football",   "soccer",    "tennis",
    "chess",     "card",      "ball",      "team",    "win",        "lose",      "play",
    "fun",       "joke",      "laugh",     "smile",   "cry",        "heart",     "head",
    "hand",      "eye",       "face",      "hair",    "doctor",     "teacher",   "student",
    "boss",      "office",    "meeting",   "email",   "letter",     "news",      "paper",
    "internet",  "network",   "program",   "code",    "bug",        "keyboard",  "screen",
    "mouse",     "printer",   "disk",      "file",    "software",   "hardware",  "linux",
    "windows",   "modem",     "chat",      "channel", "nick",       "server",    "password",
    "secret",    "truth",     "lie",       "wisdom",  "answer",     "reason",    "plan",
    "plans",     "future",    "past",      "present", "gift",       "shop",      "price",
    "cheap",     "expensive", "rich",      "poor",    "big",        "small",     "old",
    "new",       "young",     "fast",      "slow",    "early",      "late",      "tomorrow",
    "yesterday", "tonight",   "monday",    "friday",  "sunday",     "clock",     "hour",
    "minute",    "number",    "color",     "red",     "blue",       "green",     "black",
    "white",     "light",     "dark",      "star",    "moon",       "sky",       "space",
    "planet",    "robot",     "machine",   "engine",  "bike",       "boat",      "ship",
    "island",    "sea",       "lake",      "hill",    "village",    "town",      "tell",
    "talk",      "speak",     "listen",    "read",    "write",      "learn",     "teach",
    "study",     "remember",  "forget",    "wait",    "hurry",      "stop",      "start",
    "finish",    "open",      "close",     "buy",     "sell",       "pay",       "cook",
    "eat",       "drink",     "walk",      "run",     "swim",       "fly",       "drive",
    "sing",      "draw",      "paint",     "build",   "fix",        "break",     "clean",
    "wash",      "wear",      "shirt",     "shoes",   "hat",        "coat",      "bag",
    "key",       "box",       "bottle",    "glass",   "cup",        "plate",     "knife",
    "salt",      "sugar",     "bread",     "cheese",  "egg",        "milk",      "apple",
    "banana",    "orange",    "potato",    "soup",    "chocolate",  "cookie",    "candy",
    "baby",      "child",     "mother",    "father",  "brother",    "sister",    "uncle",
    "aunt",      "grandma",   "wife",      "husband", "girlfriend", "boyfriend", "neighbour",
    "king",      "queen",     "president", "police",  "army",       "war",       "peace",
    "god",       "church",    "ghost",     "magic",   "luck",       "danger",    "fire",
    "earth",     "wind",      "storm",     "ice",     "stone",      "gold",      "silver",
};

// Made-up words for the long tail of rare keywords a large datafile has.
std::vector<std::string> rare_words(std::size_t count) {
    // No syllable is the beginning of another, so different triples of syllables always join into
    // different words.
    constexpr std::string_view syllables[] = {"ka",  "lo",  "mi",  "ren", "tus", "vel",
                                              "dor", "shi", "pa",  "qui", "zen", "bra",
                                              "fel", "gor", "nix", "tra"};
    std::vector<std::string> words;
    for (std::size_t i = 0; i < count; ++i) {
        // The index is read as three base-16 digits, lowest first: 18 has the digits 2, 1, 0 and
        // gives "mi" + "lo" + "ka". That makes 16 * 16 * 16 = 4096 distinct words; from index 4096
        // on they would repeat.
        std::string word(syllables[i % 16]);
        word += syllables[(i / 16) % 16];
        word += syllables[(i / 256) % 16];
        words.push_back(word);
    }
    return words;
}

// Draws words with probability falling as 1 / rank.
struct zipf_words {
    std::vector<std::string> words;
    // Entry i is the sum of 1 / rank over the words 0 to i, so it rises strictly and can be
    // searched by bisection. It must stay as long as `words`.
    std::vector<double> cumulative;

    // A word's place in the list is its rank, so reordering a vocabulary changes how often each
    // word appears. Three words give the sums 1, 1.5 and 1.833. The list must not be empty,
    // because a draw reads the last sum.
    explicit zipf_words(std::vector<std::string> list) : words(std::move(list)) {
        double total = 0;
        for (std::size_t rank = 1; rank <= words.size(); ++rank) {
            total += 1.0 / static_cast<double>(rank);
            cumulative.push_back(total);
        }
    }

    // Uses the generator's raw output, whose sequence the standard fixes, so the file is
    // the same with every standard library.
    const std::string& draw(std::mt19937& rng) const {
        // The generator gives 32 bits, so dividing by 2^32 yields a fraction from 0 up to but not
        // including 1, which is then stretched over the total of the sums.
        const double u = static_cast<double>(rng()) / 4294967296.0 * cumulative.back();
        // Finds the first sum greater than u, so each word owns a stretch as wide as its 1 / rank.
        // With the sums 1, 1.5 and 1.833, a u of 1.2 lands on the second word.
        const auto at = std::upper_bound(cumulative.begin(), cumulative.end(), u);
        // The minimum keeps the index on the last word should the search ever run to the end.
        return words[std::min<std::size_t>(at - cumulative.begin(), words.size() - 1)];
    }
};

std::vector<std::string> keyword_vocabulary() {
    std::vector<std::string> list(std::begin(CONTENT_WORDS), std::end(CONTENT_WORDS));
    // The made-up words come after the ordinary ones and so take the lowest frequencies.
    for (std::string& word : rare_words(4096))
        list.push_back(std::move(word));
    return list;
}

std::vector<std::string> answer_vocabulary() {
    // Function words first: they are the commonest words of any sentence.
    std::vector<std::string> list(std::begin(FUNCTION_WORDS), std::end(FUNCTION_WORDS));
    // Made-up words and EVERYBODY_WORD are both absent here, so ordinary answers contain neither.
    list.insert(list.end(), std::begin(CONTENT_WORDS), std::end(CONTENT_WORDS));
    return list;
}

// Both vocabularies draw from the same `rng`, which is the only state that changes from entry to
// entry.
struct entry_maker {
    std::mt19937 rng;
    zipf_words keywords{keyword_vocabulary()};
    zipf_words sentence_words{answer_vocabulary()};

    explicit entry_maker(unsigned seed) : rng(seed) {}

    // Gives a number from 0 to n - 1; n must not be zero.
    std::size_t pick(std::size_t n) { return rng() % n; }

    void answer(std::string& out) {
        constexpr std::string_view endings[] = {".", "!", "?", "...", " :)"};
        // `out` may already hold earlier entries, so the place of this answer's first letter has
        // to be remembered.
        const std::size_t start = out.size();
        // 9 to 18 words.
        const std::size_t count = 9 + pick(10);
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0) out += pick(8) == 0 ? ", " : " ";
            out += sentence_words.draw(rng);
        }
        // The test leaves "I" alone, which is already a capital; for the rest, 32 is the ASCII
        // distance from small letter to capital.
        if (out[start] >= 'a' && out[start] <= 'z') out[start] = static_cast<char>(out[start] - 32);
        out += endings[pick(5)];
    }

    // Appends 3 to 7 keywords, drawn independently, so one may occur twice in an entry. About one
    // separator in four is a comma and a space.
    void keyword_part(std::string& out) {
        const std::size_t count = 3 + pick(5);
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0) out += pick(4) == 0 ? ", " : " ";
            const std::size_t start = out.size();
            out += keywords.draw(rng);
            // Needs no test for a small letter, since every word of the keyword vocabulary begins
            // with one.
            if (pick(10) == 0) out[start] = static_cast<char>(out[start] - 32);  // "Hello"
        }
    }

    // No vocabulary word, separator or ending contains "|" or a line end, so the first "|" always
    // divides answer from keywords.
    void ordinary_entry(std::string& out) {
        answer(out);
        out += '|';
        keyword_part(out);
        out += '\n';
    }

    // The number makes each answer different from the others. The random keywords before
    // EVERYBODY_WORD also advance the shared generator, so ordinary entries that follow differ
    // from those of a recipe without such entries.
    void everybody_entry(std::string& out, std::size_t number) {
        out += "Hello everybody, this is answer number " + std::to_string(number) + ".|";
        keyword_part(out);
        out += ' ';
        out += EVERYBODY_WORD;
        out += '\n';
    }
};

}  // namespace

void write_datafile(std::FILE* out, const datafile_recipe& recipe) {
    entry_maker make(recipe.seed);
    std::string chunk;
    // Counts ordinary entries only; the EVERYBODY_WORD entries come on top of `recipe.bytes`.
    std::size_t ordinary_bytes = 0;
    std::size_t everybody_made = 0;
    // One EVERYBODY_WORD entry after every `spacing` bytes of ordinary entries.
    const std::size_t spacing =
        recipe.distinct_matches ? recipe.bytes / recipe.distinct_matches : recipe.bytes + 1;
    // With 1000 bytes, 4 matches and ordinary entries of exactly 100 bytes, the spacing is 250: a
    // matching entry follows at 300, 600 and 900 bytes, as the count restarts from zero and drops
    // the excess.
    std::size_t since_everybody = 0;
    while (ordinary_bytes < recipe.bytes || everybody_made < recipe.distinct_matches) {
        // The second condition places the matching entries still owed once the ordinary bytes are
        // reached, such as the fourth one in the example above, after byte 1000.
        const bool everybody_due = since_everybody >= spacing || ordinary_bytes >= recipe.bytes;
        if (everybody_made < recipe.distinct_matches && everybody_due) {
            make.everybody_entry(chunk, ++everybody_made);
            since_everybody = 0;
        } else {
            // The chunk usually holds earlier entries, so an entry's length is the growth of the
            // chunk. It must be measured before the chunk is cleared below.
            const std::size_t before = chunk.size();
            make.ordinary_entry(chunk);
            ordinary_bytes += chunk.size() - before;
            since_everybody += chunk.size() - before;
        }
        // Writes in pieces of about 1 MiB, cut only between entries, so memory use does not grow
        // with the size of the datafile.
        if (chunk.size() >= (1 << 20)) {
            std::fwrite(chunk.data(), 1, chunk.size(), out);
            chunk.clear();
        }
    }
    // Writes what is left since the last full chunk, possibly nothing. The stream stays open, and
    // flushing or closing it is up to the caller.
    std::fwrite(chunk.data(), 1, chunk.size(), out);
}
