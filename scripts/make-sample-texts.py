#!/usr/bin/env python3
"""Writes the sample roles' card names and descriptions (code page 936) into
data/sample/Configuration, and testing/glossary.tsv (UTF-8, english<TAB>chinese,
one line per English description line that the program sends for
translation). Run from anywhere; the pictures come from
make-sample-pictures.sh."""
import os

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
CONFIG = os.path.join(ROOT, "data", "sample", "Configuration")
GLOSSARY = os.path.join(ROOT, "testing", "glossary.tsv")
SEP = "#FUGE#"

SENTENCES = [
    ("Deal 3 damage.", "造成3点伤害。"),
    ("Draw a card.", "抽一张牌。"),
    ("Gain 5 armor.", "获得5点护甲。"),
    ("Restore 4 health.", "恢复4点生命值。"),
    ("Summon a 2/2 wolf.", "召唤一只2/2的狼。"),
    ("Freeze an enemy.", "冻结一个敌人。"),
    ("Deal 2 damage to all enemies.", "对所有敌人造成2点伤害。"),
    ("Your next spell costs 1 less.", "你的下一个法术的消耗减少1点。"),
    ("Give a minion +2 attack.", "使一个随从获得+2攻击力。"),
    ("Destroy a random enemy minion.", "随机消灭一个敌方随从。"),
    ("Discover a spell.", "发现一张法术牌。"),
    ("Silence a minion.", "沉默一个随从。"),
    ("Gain 2 mana this turn.", "在本回合中获得2点法力值。"),
    ("Return a minion to its hand.", "将一个随从移回手牌。"),
    ("Heal all friendly characters for 2.", "为所有友方角色恢复2点生命值。"),
    ("Gain stealth until your next turn.", "获得潜行直到你的下个回合。"),
]
TRANSLATION = dict(SENTENCES)

ROLES = {
    "剑圣": ["疾风斩", "镜像", "致命一击", "剑刃风暴", "旋风", "疾步", "格挡", "破甲",
             "战吼", "冲锋", "斩杀", "顺劈", "盾墙", "复仇", "怒火", "决斗"],
    "月之女祭司": ["月光", "星辰坠落", "猫头鹰", "月神之箭", "跳跃", "灼热之箭", "暗夜",
                 "影遁", "祈祷", "治疗术", "神圣新星", "星火", "月刃", "守护", "祝福", "黎明"],
    "Paladin": ["Holy Light", "Blessing", "Consecrate", "Divine Shield", "Hammer", "Judgement",
                "Redemption", "Aura", "Crusade", "Avenger", "Righteous", "Lay on Hands",
                "Purify", "Devotion", "Smite", "Valor"],
    "Necromancer": ["Raise Dead", "Bone Spear", "Corpse Explosion", "Curse", "Drain Life",
                    "Skeleton", "Golem", "Decay", "Plague", "Soul Harvest", "Bone Armor",
                    "Revive", "Grim Scythe", "Terror", "Wither", "Frailty"],
}


def description(role_index, n):
    """The description text of card n of a role, and the lines sent for translation."""
    english, chinese = SENTENCES[(n - 1 + 3 * role_index) % len(SENTENCES)]
    english2, _ = SENTENCES[(n + 7 + role_index) % len(SENTENCES)]
    # A description of two lines, as real data sets have; the separator's
    # edge cases live in the tests' own fixtures, not in the sample.
    if (role_index, n) == (3, 12):
        return english + "\r\n" + english2
    if (n + role_index) % 3 == 0:
        return english  # English only: translated by the service
    return english + SEP + chinese


def translated_lines(text):
    pieces = text.split(SEP)
    if text.endswith(SEP):
        pieces = pieces[:-1]
    if len(pieces) == 2 and text:
        return []
    return text.split("\r\n")


def chinese_for(line):
    out = line
    for english, chinese in SENTENCES:
        out = out.replace(english, chinese)
    return out


def main():
    glossary = {}
    for role_index, (role, names) in enumerate(ROLES.items()):
        folder = os.path.join(CONFIG, role)
        os.makedirs(folder, exist_ok=True)
        for n in range(1, 17):
            base = os.path.join(folder, "卡牌%d" % n)
            with open(base + ".card_name", "wb") as f:
                f.write(names[n - 1].encode("cp936"))
            text = description(role_index, n)
            with open(base + ".card_description", "wb") as f:
                f.write(text.encode("cp936"))
            for line in translated_lines(text):
                glossary[line] = chinese_for(line)
    # Lines others added to the glossary (for their own tests) stay.
    merged = {}
    if os.path.exists(GLOSSARY):
        with open(GLOSSARY, encoding="utf-8") as f:
            for line in f:
                english, tab, chinese = line.rstrip("\n").partition("\t")
                if tab:
                    merged[english] = chinese
    merged.update(glossary)
    glossary = merged
    os.makedirs(os.path.dirname(GLOSSARY), exist_ok=True)
    with open(GLOSSARY, "w", encoding="utf-8") as f:
        for english, chinese in glossary.items():
            f.write("%s\t%s\n" % (english, chinese))


if __name__ == "__main__":
    main()
