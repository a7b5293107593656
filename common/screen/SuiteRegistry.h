#pragma once

#include <QString>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "Screen.h"

namespace screen {

// What the suites of one program register when its catalog is built: their menu
// entries with the screens behind them, the objects that live as long as the
// catalog (persistent screens), and the texts the program hands from one screen
// to the next. Each suite registers from its own folder; the catalog then puts the
// entries into the program's menu.
class SuiteRegistry {
public:
    SuiteRegistry() = default;
    SuiteRegistry(const SuiteRegistry&) = delete;
    SuiteRegistry& operator=(const SuiteRegistry&) = delete;

    // A menu entry of a suite (its menu and caption as the menu shows them).
    void add(ScreenEntry entry) { m_entries.push_back(std::move(entry)); }

    // Makes an object that lives as long as the registry and returns it.
    template <class T, class... Args>
    T& keep(Args&&... args) {
        auto object = std::make_shared<T>(std::forward<Args>(args)...);
        T& kept = *object;
        m_kept.push_back(std::move(object));
        return kept;
    }

    // A text handed between screens (empty until set), by its key.
    QString& shared(const QString& key) { return m_shared[key]; }
    QString sharedText(const QString& key) const {
        const auto it = m_shared.find(key);
        return it == m_shared.end() ? QString() : it->second;
    }

    const std::vector<ScreenEntry>& entries() const { return m_entries; }

    // The program's menu with the registered screens behind it: each slot of `menu`
    // takes the registered entry of the same menu and caption (its screen, hand-overs
    // and persona; the slot's prompt unless the entry brings one) or stays as it is,
    // unavailable. A registered entry without a slot follows the last entry of its
    // menu, or ends the list when its menu has none.
    std::vector<ScreenEntry> arrange(const std::vector<ScreenEntry>& menu) const {
        std::vector<ScreenEntry> out = menu;
        std::vector<bool> placed(m_entries.size(), false);
        for (ScreenEntry& slot : out)
            for (std::size_t i = 0; i < m_entries.size(); ++i) {
                const ScreenEntry& entry = m_entries[i];
                if (placed[i] || entry.menu != slot.menu || entry.caption != slot.caption) continue;
                placed[i] = true;
                const QString prompt = entry.prompt.isEmpty() ? slot.prompt : entry.prompt;
                slot = entry;
                slot.prompt = prompt;
                break;
            }
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            if (placed[i]) continue;
            auto last = out.end();
            for (auto it = out.begin(); it != out.end(); ++it)
                if (it->menu == m_entries[i].menu) last = it + 1;
            out.insert(last, m_entries[i]);
        }
        return out;
    }

private:
    std::vector<ScreenEntry> m_entries;
    std::vector<std::shared_ptr<void>> m_kept;
    std::map<QString, QString> m_shared;
};

}  // namespace screen
