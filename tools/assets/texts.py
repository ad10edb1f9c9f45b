"""Every dictionary entry, (English, Russian) by key, and the dictionaries
made of them: English in assets/strings/Dictionary.xml, which the game reads
at start, and the two the developer dictionary switch (F3) changes between,
beside the assets folder: English in assets_en/ and Russian in assets_ru/.
They stay out of the packed archive, which offers no developer mode.

The entries come in the dictionaries' order: the front end's and the town's,
the journey's (comics, the levels' descriptions and objectives, the map's
and the town hall's tutorials), then the play screen's. Where two give a
key, the first keeps its wording.

Objective texts follow their key: "Obj_Houses3Level2", "Obj_Income19000",
"Obj_Build_Saloon1_1" ... are written for every key the level sources use.
"""

import os
import re
from xml.sax.saxutils import escape

import levels
from levelcount import LEVEL_COUNT

CREDITS_EN = ("BRINDLEMOOR\n\nDesign and programming\nThe Brindlemoor team\n\nEngine\nMRX\n\n"
              "Pictures\nDrawn by our own tools\n\nLettering\nDejaVu fonts\n\nMusic and sounds\n"
              "Synthesised with SoX, encoded with Vorbis\n\nThank you for playing!")
CREDITS_RU = ("БРИНДЛМУР\n\nИдея и программирование\nКоманда Бриндлмура\n\nДвижок\nMRX\n\n"
              "Рисунки\nНарисованы нашими инструментами\n\nШрифты\nDejaVu\n\nМузыка и звуки\n"
              "Созданы в SoX, сжаты в Vorbis\n\nСпасибо за игру!")

# key: (English, Russian)
TEXTS = {
    "TitleName": ("Brindlemoor", "Бриндлмур"),
    "ThousandsDelimiter": (",", "\u00a0"),
    "Loading": ("Loading...", "Загрузка..."),
    "MainMenu_WelcomeTxt": ("Welcome to Brindlemoor, #p! The town is waiting for you.",
                            "Добро пожаловать в Бриндлмур, #p! Город ждёт тебя."),
    "MainMenu_NewGame": ("Play", "Играть"),
    "MainMenu_ChangePlayer": ("Change player", "Сменить игрока"),
    "MainMenu_Options": ("Options", "Настройки"),
    "MainMenu_Credits": ("Credits", "Авторы"),
    "MainMenu_Achievements": ("Achievements", "Достижения"),
    "MainMenu_Quit": ("Quit", "Выход"),
    "OkBtn": ("OK", "ОК"),
    "Cancel": ("Cancel", "Отмена"),
    "Yes": ("Yes", "Да"),
    "No": ("No", "Нет"),
    "Warning": ("Warning", "Внимание"),
    "ProfilesDamaged": ("The file of saved players was damaged. All that could be read from it is kept.",
                        "Файл игроков повреждён. Всё, что удалось прочитать, сохранено."),
    "SettingsDamaged": ("The file of shared settings was damaged. All that could be read from it is kept.",
                        "Файл общих настроек повреждён. Всё, что удалось прочитать, сохранено."),
    "ProfilesAndSettingsDamaged": ("The files of saved players and of shared settings were damaged. "
                                   "All that could be read is kept.",
                                   "Файлы игроков и общих настроек повреждены. Всё, что удалось прочитать, "
                                   "сохранено."),
    "ProfilesMended": ("The file of saved players was damaged, and has been mended: nothing was lost.",
                       "Файл игроков был повреждён и восстановлен: ничего не потеряно."),
    "SettingsMended": ("The file of shared settings was damaged, and has been mended: nothing was lost.",
                       "Файл общих настроек был повреждён и восстановлен: ничего не потеряно."),
    "ProfilesMendedUnsure": ("The file of saved players was damaged and has been mended, most likely as saved.",
                             "Файл игроков был повреждён и, скорее всего, верно исправлен."),
    "SettingsMendedUnsure": ("The file of shared settings was damaged and has been mended, most likely as saved.",
                             "Файл общих настроек был повреждён и, скорее всего, верно исправлен."),
    "ProfilesAndSettingsMendedUnsure": ("The files of saved players and of shared settings were damaged and have "
                                        "been mended, most likely as saved.",
                                        "Файлы игроков и общих настроек были повреждены и, скорее всего, верно "
                                        "исправлены."),
    "ProfilesMendedPlayers": ("The mend changed what was read for these players:",
                              "Исправление изменило прочитанное у этих игроков:"),
    "ProfilesAndSettingsMended": ("The files of saved players and of shared settings were damaged, and have "
                                  "been mended: nothing was lost.",
                                  "Файлы игроков и общих настроек были повреждены и восстановлены: ничего не "
                                  "потеряно."),
    "ProfilesSavedBefore": ("Read as saved before their last change:",
                            "Прочитаны такими, какими были до последнего изменения:"),
    "SettingsSavedBefore": ("The settings were read as saved before their last change.",
                            "Настройки прочитаны такими, какими были до последнего изменения."),
    "ProfilesMissing": ("The file of saved players was missing: they were read from the copy kept at the save "
                        "before.",
                        "Файл игроков пропал: игроки прочитаны из копии, сохранённой при предыдущем сохранении."),
    "SettingsMissing": ("The file of shared settings was missing: they were read from the copy kept at the save "
                        "before.",
                        "Файл общих настроек пропал: настройки прочитаны из копии, сохранённой при предыдущем "
                        "сохранении."),
    "ProfilesNoneRead": ("None of the saved players could be read.",
                         "Ни одного сохранённого игрока прочитать не удалось."),
    "ProfilesSaveBeforeUnread": ("The copy kept at the save before could not be read either, and could not help.",
                                 "Копию, сохранённую при предыдущем сохранении, тоже не удалось прочитать, и она "
                                 "не помогла."),
    "ProfilesCutShort": ("The file ends early: what followed could not be read.",
                         "Файл обрывается: дальнейшее прочитать не удалось."),
    "ProfilesTextCopyCut": ("The file is a text copy that stops early: what followed could not be read.",
                            "Файл — текстовая копия, которая обрывается: дальнейшее прочитать не удалось."),
    "ProfilesDamagedPlayers": ("Not all that these players had saved could be read:",
                               "Не всё, что сохранили эти игроки, удалось прочитать:"),
    "ProfilesUnnamedPlayer": ("a player that could not be read", "игрок, которого не удалось прочитать"),
    "ProfilesUnnamedPlayers": ("players that could not be read:", "игроки, которых не удалось прочитать:"),
    "ProfilesAndMore": ("and more:", "и ещё:"),
    "ProfilesUnchecked": ("Read from the damaged file with nothing to check them against, so they may differ "
                          "from what was saved:",
                          "Прочитаны из повреждённого файла без проверки и могут отличаться от сохранённого:"),
    "SettingsNotAllRead": ("Not all of the shared settings could be read: the rest are as at a first start.",
                           "Не все общие настройки удалось прочитать: остальные такие, как при первом запуске."),
    "ProfilesOthersMayDiffer": ("The rest may differ from what was saved.",
                                "Остальное может отличаться от сохранённого."),
    "ProfilesDamagedPlayersOthersMayDiffer": ("Not all that these players had saved could be read, and the rest "
                                              "may differ:",
                                              "Не всё, что сохранили эти игроки, удалось прочитать, а остальное "
                                              "может отличаться:"),
    "DamageNotLocated": ("Where the damage lies could not be found: some of what was read may differ from "
                         "what was saved.",
                         "Место повреждения найти не удалось: часть прочитанного может отличаться от "
                         "сохранённого."),
    "ProfilesDamagedCopy": ("A copy of the damaged file is kept as:", "Копия файла сохранена как:"),
    "ProfilesDamagedCopies": ("Copies of the damaged files are kept as:", "Копии файлов сохранены как:"),
    "ProfilesUnreadable": ("The saved players could not be read. Their file is left untouched, and new "
                           "players cannot be saved until it can be read.",
                           "Не удалось прочитать сохранённых игроков. Их файл не тронут, а новых игроков "
                           "нельзя сохранить, пока его не удастся прочитать."),
    "ProfilesDamagedNotCopied": ("The file of saved players was damaged, and no copy of it could be made. "
                                 "The players read from it are here, but nothing is saved until a copy "
                                 "can be made.",
                                 "Файл игроков повреждён, и сделать его копию не удалось. Прочитанные игроки "
                                 "здесь, но ничего не сохранится, пока копию не удастся сделать."),
    "SettingsUnreadable": ("The shared settings could not be read. Their file is left untouched until it "
                           "can be read.",
                           "Не удалось прочитать общие настройки. Их файл не тронут, пока его не удастся "
                           "прочитать."),
    "SettingsDamagedNotCopied": ("The file of shared settings was damaged, and no copy of it could be made. "
                                 "It is left untouched until a copy can be made.",
                                 "Файл общих настроек повреждён, и сделать его копию не удалось. Он не тронут, "
                                 "пока копию не удастся сделать."),
    "ProfilesNotSaved": ("What could be read could not be saved yet. Is the disk full? The game tries again "
                         "at the next save.",
                         "Прочитанное пока не удалось сохранить. Может быть, диск переполнен? Игра "
                         "попробует снова при следующем сохранении."),
    "ProfileSaveFailed": ("This player could not be saved. You can play, but the progress will not be kept.",
                          "Не удалось сохранить игрока. Играть можно, но успехи не сохранятся."),
    "ProgressSaveFailed": ("Your progress could not be saved. Is the disk full? You can play on; the game "
                           "saves again after the next level.",
                           "Не удалось сохранить твои успехи. Может быть, диск переполнен? Играть можно "
                           "дальше; игра сохранится снова после следующего уровня."),
    "SelectPlayer_Title": ("Players", "Игроки"),
    "SelectPlayer_New": ("New", "Новый"),
    "SelectPlayer_Delete": ("Delete", "Удалить"),
    "SelectPlayer_WantDelete": ("Delete this player?", "Удалить этого игрока?"),
    "NewPlayer_Title": ("New player", "Новый игрок"),
    "NewPlayer_Name": ("Your name:", "Твоё имя:"),
    "NewPlayer_NameFull": ("Full: #p characters at most", "Имя полное: не больше #p знаков"),
    "NewPlayer_Tab1": ("Gentlemen", "Господа"),
    "NewPlayer_Tab2": ("Ladies", "Дамы"),
    "ProfileNameWarning": ("Please enter a name that no other player has.",
                           "Введи имя, которого нет у других игроков."),
    "Options_Title": ("Options", "Настройки"),
    "Options_Sound": ("Sound volume", "Громкость звуков"),
    "Options_Music": ("Music volume", "Громкость музыки"),
    "Options_SoundOn": ("Sounds", "Звуки"),
    "Options_MusicOn": ("Music", "Музыка"),
    "Options_Fullscreen": ("Full screen", "Весь экран"),
    "Options_Cursor": ("System cursor", "Системный курсор"),
    "Options_Tutorial": ("Tutorial", "Обучение"),
    "Options_Wide": ("Wide screen", "Широкий экран"),
    "Options_On": ("On", "Вкл"),
    "Options_Off": ("Off", "Выкл"),
    "Options_CantGoWindow": ("The screen is too small to play in a window.",
                             "Экран слишком мал для игры в окне."),
    "WarningTutorialRestart": ("The tutorial starts when the level is played again.",
                               "Обучение начнётся, когда уровень будет пройден заново."),
    "QuitConfirmation": ("Do you really want to quit?", "Ты правда хочешь выйти?"),
    "QuitConfirmationRemoveProgress": ("Do you really want to quit? The progress of this level will be lost.",
                                       "Ты правда хочешь выйти? Прогресс этого уровня будет потерян."),
    "QuitConfirmationLevelWon": ("Do you really want to quit? This level is won, and the win is kept.",
                                 "Ты правда хочешь выйти? Уровень пройден, и победа сохранена."),
    "LeaveForMapRemoveProgress": ("Back to the map? The progress of this level will be lost.",
                                  "Вернуться на карту? Прогресс этого уровня будет потерян."),
    "LeaveForMapLevelWon": ("Back to the map? This level is won, and the win is kept.",
                            "Вернуться на карту? Уровень пройден, и победа сохранена."),
    "LeaveForMenuRemoveProgress": ("Back to the main menu? The progress of this level will be lost.",
                                   "Вернуться в главное меню? Прогресс этого уровня будет потерян."),
    "LeaveForMenuLevelWon": ("Back to the main menu? This level is won, and the win is kept.",
                             "Вернуться в главное меню? Уровень пройден, и победа сохранена."),
    "Credits_Title": ("Credits", "Авторы"),
    "Credits_Text": (CREDITS_EN, CREDITS_RU),
    "Achievements_Title": ("Achievements", "Достижения"),
    "Achievements_None": ("Finish levels with the top rank to earn achievements.",
                          "Проходи уровни с высшим рангом, чтобы получать достижения."),
    "Map_Title": ("Map of Brindlemoor", "Карта Бриндлмура"),
    "Map_Menu": ("Main menu", "Главное меню"),
    "Map_HQ": ("Town hall", "Ратуша"),
    "Map_Play": ("Play", "Играть"),
    "Map_HQLater": ("The town hall opens after level 3.", "Ратуша откроется после третьего уровня."),
    "GamePlay_LEVEL": ("Level #p", "Уровень #p"),
    "HQ_Title": ("Town hall", "Ратуша"),
    "HQ_Points": ("Points to spend", "Очки"),
    "HQ_Info": ("Level 3 gave the first point. From level 4 on, each level finished with the top rank gives one more.",
                "Третий уровень дал первое очко. С четвёртого каждый уровень с высшим рангом даёт ещё одно."),
    "HQ_PartInfo": ("#p It costs one point.", "#p Стоит одно очко."),
    "HQ_PartBought": ("#p It stands already.", "#p Уже построено."),
    "HQ_Part_Boiler": ("The boiler keeps the hall warm through the winter.", "Котёл греет ратушу всю зиму."),
    "HQ_Part_Porch": ("The porch welcomes the town's visitors.", "Крыльцо встречает гостей города."),
    "HQ_Part_Clock": ("The clock keeps the whole town on time.", "Часы задают время всему городу."),
    "HQ_Part_Bell": ("The bell calls the town together.", "Колокол созывает горожан."),
    "HQ_Part_Flag": ("The flag shows the town's colours from afar.", "Флаг видно издалека."),
    "HQ_Part_Garden": ("The garden gives the hall lawns and flowers.", "Сад дарит ратуше газоны и цветы."),
    "LevelEnd_HQLater": ("The town hall opens after level #p.", "Ратуша откроется после уровня #p."),
    "LevelEnd_HQOpens": ("The town hall is open, with a first point to spend!", "Ратуша открыта, и у тебя есть первое очко!"),
    "LevelEnd_HQPoint": ("The top rank: one more point for the town hall!", "Высший ранг: ещё одно очко для ратуши!"),
    "LevelEnd_HQNoPoint": ("The top rank would give a point for the town hall.",
                           "Высший ранг дал бы очко для ратуши."),
    "Level_End": ("Level #p completed!", "Уровень #p пройден!"),
    "LevelEnd_Stages": ("Stages of the level", "Этапы уровня"),
    "number_etaps": ("Stages passed in time: #p", "Этапов пройдено вовремя: #p"),
    "Rang": ("Master builder", "Мастер-строитель"),
    "Rang_Gamer": ("Apprentice", "Подмастерье"),
}

# The town's buildings and the places by the road: name, then description.
TOWN = {
    "Building_Place": (("Building place", "Стройплощадка"),
                       ("An empty lot, ready for a new building.", "Пустой участок, готовый к стройке.")),
    "Building_MajorOffice": (("Town hall", "Ратуша"),
                             ("Your workers live here and set out from here.",
                              "Здесь живут твои рабочие, отсюда они выходят на работу.")),
    "Building_Apartment1": (("Cottage", "Домик"), ("A small home for the first settlers.",
                                                  "Маленький дом для первых поселенцев.")),
    "Building_Apartment2": (("Family house", "Семейный дом"), ("Room for a growing family.",
                                                              "Место для растущей семьи.")),
    "Building_Apartment3": (("Brick house", "Кирпичный дом"), ("Needs a shop nearby.",
                                                               "Нужен магазин поблизости.")),
    "Building_Apartment4": (("Town house", "Особняк"), ("Needs a shop or a doctor nearby.",
                                                        "Нужен магазин или доктор поблизости.")),
    "Building_Shop1": (("General store", "Лавка"), ("Raises the income of the houses beside it.",
                                                    "Повышает доход соседних домов.")),
    "Building_Shop2": (("Department store", "Универмаг"), ("Serves a wider neighbourhood.",
                                                          "Обслуживает больше соседей.")),
    "Building_Saloon1": (("Saloon", "Салун"), ("Makes the neighbours happy and brings visitors.",
                                              "Радует соседей и привлекает гостей.")),
    "Building_WaterTower1": (("Water tower", "Водонапорная башня"), ("Houses near it hold more people.",
                                                                    "В домах рядом с ней живёт больше людей.")),
    "Building_Doctor1": (("Doctor", "Доктор"), ("Keeps the neighbourhood healthy and happy.",
                                               "Следит, чтобы соседи были здоровы и довольны.")),
    "Building_LumberMill1": (("Lumber mill", "Лесопилка"), ("Turns money into building materials.",
                                                           "Превращает деньги в стройматериалы.")),
    "Building_LumberMill2": (("Steam lumber mill", "Паровая лесопилка"), ("Saws faster and more.",
                                                                         "Пилит быстрее и больше.")),
    "Building_GoldenMine1": (("Gold mine", "Золотой прииск"), ("Digs gold for the finest buildings.",
                                                               "Добывает золото для лучших зданий.")),
    "Building_RailRoadStation1": (("Railway station", "Вокзал"), ("Trains stop here to buy and sell goods.",
                                                                  "Здесь останавливаются поезда с товарами.")),
    "Building_Bandstand1": (("Bandstand", "Эстрада"), ("One per town: concerts lift every income around it.",
                                                       "Одна на город: концерты поднимают доход вокруг.")),
    "OnRoad_Boulder": (("Boulder", "Валун"), ("Blocks the road until it is broken up.",
                                             "Загораживает дорогу, пока его не разобьют.")),
    "OnRoad_FallenTree": (("Fallen tree", "Упавшее дерево"), ("Saw it up for materials.",
                                                             "Распили его на материалы.")),
    "OnRoad_WoodPile": (("Wood pile", "Дрова"), ("Materials to collect.", "Материалы, которые можно забрать.")),
    "OnRoad_GoldPile": (("Gold nuggets", "Самородки"), ("Gold to collect.", "Золото, которое можно забрать.")),
    "OnRoad_Wagon": (("Settlers' wagon", "Фургон поселенцев"), ("Bring materials and the settlers join you.",
                                                                "Привези материалы, и поселенцы присоединятся.")),
}
for key, (name, desc) in TOWN.items():
    TEXTS[key] = name
    TEXTS[key + "_Desc"] = desc


# The levels: descriptions, objectives and the tutorial's words.
TEXTS.update({
    "Level1_Desc": ("Brindlemoor is a crossroads in a meadow. Build the first homes and a shop for the settlers.",
                    "Бриндлмур пока лишь перекрёсток на лугу. Построй первые дома и лавку для поселенцев."),
    "Level2_Desc": ("The railway is coming: build the station to lay the rails, then saw timber, trade with the "
                    "trains and raise the houses.",
                    "К городу идёт железная дорога: построй вокзал, чтобы проложить рельсы, потом пили лес, "
                    "торгуй с поездами и расширяй дома."),
    "Level3_Desc": ("Gold in the hills! Dig it, build the finest houses and give the town a bandstand.",
                    "В холмах нашли золото! Добывай его, строй лучшие дома и подари городу эстраду."),
    "Obj_Houses2": ("Build 2 houses", "Построй 2 дома"),
    "Obj_Houses3": ("Have 3 houses", "Имей 3 дома"),
    "Obj_Houses4": ("Have 4 houses", "Имей 4 дома"),
    "Obj_Houses2Level2": ("Have 2 houses of level 2 or better", "Имей 2 дома второго уровня или выше"),
    "Obj_Houses2Level3": ("Have 2 houses of level 3 or better", "Имей 2 дома третьего уровня или выше"),
    "Obj_Shop1": ("Open a general store", "Открой лавку"),
    "Obj_Income7000": ("Earn $7,000 a day", "Получай $7 000 в день"),
    "Obj_Income30000": ("Earn $30,000 a day", "Получай $30 000 в день"),
    # The goals that name their number themselves.
    "Obj_Income": ("Earn $#p a day", "Получай $#p в день"),
    "Obj_IncomeFull": ("Earn $#p a day", "Получай $#p в день"),
    "Obj_Workers": ("Have #p {worker|workers}", "Имей #p {рабочего|рабочих|рабочих}"),
    "Obj_HaveGuests": ("House #p {person|people}", "Засели #p {жителя|жителей|жителей}"),
    "Obj_Happiness": ("Make the town happy: #p {smile|smiles}",
                      "Сделай город счастливым: #p {улыбка|улыбки|улыбок}"),
    "Obj_Mill": ("Build a lumber mill", "Построй лесопилку"),
    "Obj_Mine": ("Build a gold mine", "Построй золотой прииск"),
    "Obj_Station": ("Build the railway station", "Построй вокзал"),
    "Obj_Guests60": ("House 60 people", "Засели 60 жителей"),
    "Obj_Happiness40": ("Make the town happy: 40 smiles", "Сделай город счастливым: 40 улыбок"),
    "Obj_Bandstand": ("Build the bandstand", "Построй эстраду"),
    "Tut1_Welcome": ("Welcome to Brindlemoor! I am Gertrude, and I will help you build our town.",
                     "Добро пожаловать в Бриндлмур! Я Гертруда, я помогу тебе построить наш город."),
    "Tut1_SelectPlace": ("Click this empty building place.", "Щёлкни по этому пустому участку."),
    "Tut1_ChooseHouses": ("Houses come first. Open the houses.", "Сначала дома. Открой список домов."),
    "Tut1_BuildCottage": ("Choose the cottage. It costs money and materials.",
                          "Выбери домик. Он стоит денег и материалов."),
    "Tut1_WorkersGo": ("Your workers walk from the town hall and build it. Wait until they finish.",
                       "Рабочие выходят из ратуши и строят дом. Подожди, пока они закончат."),
    "Tut1_Income": ("Every house pays rent at the end of each day.", "Каждый дом платит в конце каждого дня."),
    "Tut1_ClearTree": ("A fallen tree blocks the street. Click it: your workers saw it into materials.",
                       "Упавшее дерево загородило улицу. Щёлкни по нему: рабочие распилят его на материалы."),
    "Tut1_SecondHouse": ("Now build a second house.", "Теперь построй второй дом."),
    "Tut1_Goals": ("Well done! Your goals are at the top of the screen. Next: a shop beside the houses.",
                   "Отлично! Твои цели вверху экрана. Дальше: лавка рядом с домами."),
    "Tut2_Mill": ("Short of materials? A lumber mill saws them for money.",
                  "Не хватает материалов? Лесопилка напилит их за деньги."),
    "Tut3_Gold": ("The best buildings need gold. Build a mine and keep it busy.",
                  "Лучшим зданиям нужно золото. Построй прииск и не давай ему простаивать."),
})

# -- world51: the pile a pulled-down building leaves.
TEXTS.update({
    "OnRoad_Materials": ("Building materials", "Стройматериалы"),
    "OnRoad_Materials_Desc": ("What was left of a pulled-down building. Collect it.",
                              "Всё, что осталось от снесённого здания. Забери это."),
})


# ---------------------------------------------------------------------------
# The journey: comics, levels, map and town-hall tutorials

# The comics' lines and the tutorials' of the map and the town hall.
STORY = {
    "Comics_Next": ("Go on", "Дальше"),
    "Comics_ToMap": ("To the map", "На карту"),
    "Comics_ToTownHall": ("To the town hall", "В ратушу"),
    "Comics_ToMainMenu": ("To the main menu", "В главное меню"),
    "Comics_Replay": ("Read again", "Ещё раз"),
    # Episode 1: the arrival (a new game).
    "Comic1_1a": ("Spring. The morning train stops at a crossroads in the meadow.",
                  "Весна. Утренний поезд останавливается у перекрёстка среди лугов."),
    "Comic1_1b": ("Brindlemoor! Everybody out, this is the end of the line!",
                  "Бриндлмур! Все на выход, дальше рельсов нет!"),
    "Comic1_2a": ("The new mayor is met by Gertrude and three workers.",
                  "Нового мэра встречают Гертруда и трое рабочих."),
    "Comic1_2b": ("Welcome, Mayor! This town hall is all we have. Shall we build a town around it?",
                  "Добро пожаловать, мэр! Кроме ратуши, у нас ничего нет. Построим вокруг неё город?"),
    "Comic1_3a": ("Settlers want homes first.", "Поселенцам прежде всего нужны дома."),
    "Comic1_3b": ("Timber here, a cottage there... and that fallen tree has to go!",
                  "Брёвна сюда, домик туда... а упавшее дерево надо убрать!"),
    "Comic1_4a": ("By evening the first street stands.", "К вечеру первая улица готова."),
    "Comic1_4b": ("Houses pay rent, a shop brings more. But watch the clock, Mayor!",
                  "Дома платят за жильё, лавка приносит больше. Но следи за часами, мэр!"),
    # Episode 2: summer (after level 12).
    "Comic2_1a": ("Summer. Brindlemoor has grown into a real little town.",
                  "Лето. Бриндлмур вырос в настоящий городок."),
    "Comic2_1b": ("Look at these streets! Who would have thought it, one spring ago?",
                  "Посмотри на эти улицы! А ведь только весной здесь был пустой луг."),
    "Comic2_2a": ("The mills saw day and night.", "Лесопилки работают день и ночь."),
    "Comic2_2b": ("More timber! The new houses are bigger than the old ones.",
                  "Ещё брёвен! Новые дома больше старых."),
    "Comic2_3a": ("In the hills, the mine gives its first gold.", "В холмах прииск даёт первое золото."),
    "Comic2_3b": ("Gold buys the finest houses. Keep the mine busy!",
                  "За золото строят лучшие дома. Не давай прииску простаивать!"),
    "Comic2_4a": ("Twice a day the train brings traders.", "Дважды в день поезд привозит торговцев."),
    "Comic2_4b": ("Buy timber cheap, sell gold dear: the station is our market now.",
                  "Покупай лес дёшево, продавай золото дорого: вокзал теперь наш рынок."),
    # Episode 3: autumn (after level 24).
    "Comic3_1a": ("Autumn. The evenings grow long and the town wants some fun.",
                  "Осень. Вечера стали длинными, и город хочет веселья."),
    "Comic3_1b": ("A saloon and a bandstand! Happy people pay their rent gladly.",
                  "Салун и эстрада! Весёлые жители охотно платят за жильё."),
    "Comic3_2a": ("The rains come, and with them broken roofs.", "Пришли дожди, а с ними и худые крыши."),
    "Comic3_2b": ("Quick, mend it before the family moves out!",
                  "Скорее чините, пока жильцы не съехали!"),
    "Comic3_3a": ("Water and a doctor keep the big houses full.",
                  "Вода и доктор помогают заселить большие дома."),
    "Comic3_3b": ("Some wagons on the road want goods. Help them, they pay well.",
                  "Некоторым повозкам на дороге нужны товары. Помоги им — они хорошо платят."),
    "Comic3_4a": ("The last train of the season leaves for the north.",
                  "Последний поезд сезона уходит на север."),
    "Comic3_4b": ("Winter is coming. Let us follow the line up to the snowy hills!",
                  "Зима близко. Поедем по рельсам к снежным холмам!"),
    # Episode 4: winter (after level 36).
    "Comic4_1a": ("Winter. Snow lies on the roofs of the northern towns.",
                  "Зима. Снег лежит на крышах северных городков."),
    "Comic4_1b": ("The days are short now. Every minute counts!",
                  "Дни теперь короткие. Каждая минута на счету!"),
    "Comic4_2a": ("Storms bring down trees and boulders.", "Бури валят деревья и катят валуны."),
    "Comic4_2b": ("Clear the roads first, or nobody gets through.",
                  "Сначала расчисти дороги, иначе никто не пройдёт."),
    "Comic4_3a": ("The train still comes, whatever the weather.", "Поезд приходит в любую погоду."),
    "Comic4_3b": ("Gold for the station, timber for the town. Trade well!",
                  "Золото — на вокзал, лес — в город. Торгуй с умом!"),
    "Comic4_4a": ("In the town hall, the lamps burn late.", "В ратуше допоздна горят лампы."),
    "Comic4_4b": ("Twelve more towns, Mayor. Then the whole line is ours!",
                  "Ещё двенадцать городов, мэр. И вся линия наша!"),
    # Episode 5: the end of the journey (after level 48).
    "Comic5_1a": ("Spring again. Flags fly over every street of the line.",
                  "Снова весна. Флаги развеваются над каждой улицей."),
    "Comic5_1b": ("From the meadow to the snowy hills: forty-eight towns!",
                  "От луга до снежных холмов: сорок восемь городов!"),
    "Comic5_2a": ("The whole town comes to the bandstand.", "Весь город собрался у эстрады."),
    "Comic5_2b": ("Three cheers for the mayor! Hip, hip, hooray!",
                  "Трижды ура мэру! Гип-гип, ура!"),
    "Comic5_3a": ("The trains run full in both directions.", "Поезда ходят полными в обе стороны."),
    "Comic5_3b": ("Settlers keep arriving. They heard about Brindlemoor!",
                  "Поселенцы всё едут и едут. Они слышали о Бриндлмуре!"),
    "Comic5_4a": ("Evening falls on a happy town.", "Вечер опускается на счастливый город."),
    "Comic5_4b": ("Thank you, Mayor. This was a journey to remember!",
                  "Спасибо, мэр. Это было незабываемое путешествие!"),
    # Level 1: the shop part of the tutorial.
    "Tut1_ShopPlace": ("Houses earn more with a shop nearby. Click the place beside your houses.",
                       "Рядом с лавкой дома приносят больше. Щёлкни по участку рядом с домами."),
    "Tut1_ChooseShops": ("Open the shops.", "Открой список лавок."),
    "Tut1_BuildShop": ("Choose the general store. Short of money? Wait a little: your houses pay their rent "
                       "at the end of each day.",
                       "Выбери лавку. Не хватает денег? Подожди немного: дома платят в конце каждого дня."),
    "Tut1_ShopBuilt": ("Your workers build the shop. Once it stands, the houses in its coloured area pay more rent.",
                       "Рабочие строят лавку. Когда она откроется, дома в её цветной области будут платить больше."),
    "Tut1_Finish": ("The shop is open! The income is still short of the goal, Mayor: build more or better "
                    "houses by the shop.",
                    "Лавка открыта! Но дохода ещё мало, мэр: построй рядом с лавкой больше домов или дома "
                    "получше."),
    # The map and the town hall.
    "TutMap_Welcome": ("This is the map of our journey: forty-eight towns along the railway, through four seasons.",
                       "Это карта нашего пути: сорок восемь городов вдоль железной дороги и четыре времени года."),
    "TutMap_Location": ("Brindlemoor is the first stop. Click it.", "Бриндлмур — первая остановка. Щёлкни по ней."),
    "TutMap_Play": ("Now press Play.", "Теперь нажми «Играть»."),
    "TutHQ_Welcome": ("Welcome to the town hall! Level 3 gave your first point; each top rank from level 4 on adds "
                      "one.",
                      "Добро пожаловать в ратушу! Третий уровень дал первое очко; каждый высший ранг с 4-го — ещё "
                      "одно."),
    "TutHQ_Boiler": ("Start with the boiler: click it to buy it.", "Начни с котла: щёлкни по нему, чтобы купить."),
    "TutHQ_Done": ("Good! Come back with more points to buy the other parts.",
                   "Отлично! Возвращайся с новыми очками за другими частями."),
    "TutHQ_Second": ("Every part is bought! Now each can be bought again in its finer form.",
                     "Все части куплены! Теперь каждую можно купить снова, в лучшем виде."),
    "TutHQ_Finished": ("The town hall is complete. The finest in the whole land!",
                       "Ратуша достроена. Лучшая во всём краю!"),
    # Tips of the levels that bring something new.
    "Tip_WaterTower": ("A water tower lets more people live in the houses around it.",
                       "Водонапорная башня позволяет заселить больше людей в дома вокруг неё."),
    "Tip_Repair": ("Houses break now and then. Click a broken one and send workers to repair it.",
                   "Дома иногда ломаются. Щёлкни по сломанному и пошли рабочих его починить."),
    "Tip_Saloon": ("A saloon cheers up the houses around it, and its dances bring extra money.",
                   "Салун веселит жителей соседних домов, а танцы приносят лишние деньги."),
    "Tip_Dirt": ("Dirty houses earn less. Send workers to clean them.",
                 "Грязные дома приносят меньше. Посылай рабочих их убрать."),
    "Tip_Doctor": ("A doctor keeps people healthy and happy. A town house needs a doctor or a shop nearby.",
                   "Доктор бережёт здоровье и настроение жителей. Особняку нужен рядом доктор или магазин."),
    "Tip_Letters": ("Letters bring money. Pick them up before they fly away!",
                    "Письма приносят деньги. Забирай их, пока не улетели!"),
    "Tip_Shop2": ("The shops list has the department store now: it serves a wider street.",
                  "В списке лавок теперь есть универмаг: он обслуживает больше домов."),
    "Tip_Apartment4": ("The town house: the best house of all. It needs gold, and a shop or a doctor nearby.",
                       "Особняк — лучший дом. Ему нужно золото, а рядом магазин или доктор."),
    "Tip_Trade": ("Build the station: trains buy what you have too much of and sell what you lack.",
                  "Построй вокзал: поезда покупают лишнее и продают недостающее."),
    "Tip_Weather": ("Summer storms slow your workers for a while.",
                    "Летние грозы на время замедляют рабочих."),
    "Tip_Mill2": ("The steam lumber mill is on the town works list now: it saws faster.",
                  "В списке городских построек теперь есть паровая лесопилка: она пилит быстрее."),
    "Tip_Coach": ("Stranded wagons bring new workers to the town once they are freed.",
                  "Застрявшие повозки привозят в город новых рабочих, если их освободить."),
    "Tip_Quest": ("This wagon wants gold. Bring what it asks and it pays you well.",
                  "Этой повозке нужно золото. Привези, что просят, и получишь хорошую плату."),
    "Tip_Pile": ("I fetch piles like this one myself, Mayor: click one and I walk over, no workers needed.",
                 "Такие кучи я приношу сама, мэр: щёлкни по ней, и я схожу без рабочих."),
    "Quest_Wagon": ("A trader is stuck here. Bring him gold and he pays in cash!",
                    "Здесь застрял торговец. Привези ему золото, и он заплатит деньгами!"),
    "Tip_Winter": ("Winter days are short and the clocks are strict. Plan every worker's walk.",
                   "Зимние дни коротки, а часы строги. Продумай путь каждого рабочего."),
    "Tip_Season1": ("Plan the streets: shops and services serve the places around them.",
                    "Планируй улицы: лавки и службы обслуживают соседние участки."),
    "Tip_Season2": ("Summer is the time to trade. Watch the trains and the prices.",
                    "Лето — время торговли. Следи за поездами и ценами."),
    "Tip_Season3": ("Autumn gales break roofs. Keep a worker free for repairs.",
                    "Осенние ветра портят крыши. Держи свободного рабочего для ремонта."),
    "Tip_Season4": ("Clear the snowed-in roads first: buildings cut off earn nothing.",
                    "Сначала расчисти заметённые дороги: отрезанные дома ничего не приносят."),
    "Tip_Hire": ("More hands build faster. The town hall hires workers; the more people in town, the more it "
                 "can keep.",
                 "Больше рук — быстрее стройка. Ратуша нанимает рабочих: чем больше жителей, тем больше "
                 "рабочих."),
    "Tut_HireStage": ("The settlers want a proper crew. Click the town hall and hire workers from its list.",
                      "Поселенцы хотят настоящую бригаду. Щёлкни по ратуше и найми рабочих из её списка."),
    "Tip_EachType": ("Some towns ask for one of every kind: a single building of each does it.",
                     "Некоторые города просят всего понемногу: хватит одного здания каждого вида."),
    "Tip_NoClock": ("No clock in this town: the settlers wait as long as you need. Build it well.",
                    "В этом городе нет часов: поселенцы подождут сколько нужно. Строй на совесть."),
    "Tip_Cheerful": ("The folk here are cheerful from the start. Keep them smiling!",
                     "Здешние жители веселы с самого начала. Не дай им загрустить!"),
    "Tip_DearMaterials": ("Timber is dear in this town: the mill's materials cost more. Trade wisely.",
                          "Лес здесь дорог: материалы на лесопилке стоят больше. Торгуй с умом."),
    "Tip_SlowHire": ("The town hall's new workers come from far away: they take longer but cost less.",
                     "Новые рабочие едут издалека: ждать их дольше, зато они дешевле."),
    "Tip_CheapHire": ("Hands are cheap this winter: the town hall hires workers at two-fifths of the usual price.",
                      "Рабочие руки этой зимой дёшевы: ратуша нанимает рабочих за две пятых обычной цены."),
    "Tip_GoldRush": ("A gold rush! Every order at the gold mine brings up more gold, and spare nuggets turn up "
                     "beside it more often.",
                     "Золотая лихорадка! Заказы на прииске дают больше золота, а самородки появляются рядом "
                     "чаще."),
    "Tip_SlowBuild": ("The carpenters here take their time: everything goes up more slowly.",
                      "Здешние плотники не торопятся: всё строится медленнее."),
    "Tip_WoodPiles": ("Your lumber mill turns out spare wood now and then: a pile appears beside it. Take it "
                      "before it is gone.",
                      "Лесопилка порой оставляет лишний лес: рядом появляется штабель. Забери его, пока не "
                      "пропал."),
    "Tip_Parties": ("This town loves a party: saloons and bandstands are ready again sooner.",
                    "Этот город любит праздники: салуны и эстрады готовы снова быстрее."),
    "Tip_Crowds": ("Settlers crowd in: every house takes more people.",
                   "Поселенцы валят толпой: в каждый дом въезжает больше людей."),
    "Tip_Snowbound": ("Snowbound: the mill and the mine take longer over every order.",
                      "Всё замело: лесопилка и прииск дольше выполняют каждый заказ."),
    "Tip_Guild": ("The builders' guild lends a hand: every job needs one worker fewer.",
                  "Гильдия строителей помогает: на любую работу нужен на одного рабочего меньше."),
    "Tip_Storms": ("The houses here are built to last: nothing in this town breaks.",
                   "Дома здесь строят на века: в этом городе ничего не ломается."),
    "Tip_UniqUpgrade": ("A porch or a garden makes a fine house finer: select the house and add one. A house takes "
                        "only one.",
                        "Крыльцо или сад делают хороший дом лучше: выбери дом и пристрой одно из них, только одно."),
    "Tip_Dance": ("A saloon's dance brings money at once: select the saloon and start it when it is ready.",
                  "Танцы в салуне сразу приносят деньги: выбери салун и начни их, когда он готов."),
    "Obj_SaloonLowerStreet": ("Build a saloon on the lower street", "Построй салун на нижней улице"),
    "Obj_Porches2": ("Add 2 porches or gardens to fine houses", "Пристрой 2 крыльца или сада к хорошим домам"),
    "Obj_Dance1": ("Hold a dance at a saloon", "Устрой танцы в салуне"),
    "Obj_EachTowerDoctor": ("Have a water tower and a doctor's house", "Имей водонапорную башню и дом доктора"),
    "Obj_TakeWood": ("Take 16 materials from the wood piles", "Забери 16 материалов из штабелей"),
    "Tip_RepairGoal": ("The council keeps count of what you mend: this season a repair is one of your tasks.",
                       "Совет ведёт счёт починкам: в этом сезоне ремонт — одна из твоих задач."),
    "Tip_SellGold": ("Trains buy gold as well as bring it: when one stands at your station, sell it what you can "
                     "spare.",
                     "Поезда и покупают золото: когда поезд стоит на станции, продай ему лишнее."),
    "Tip_PullDown": ("An old shack takes room a better house could have: select it and pull it down.",
                     "Старая лачуга занимает место хорошего дома: выбери её и снеси."),
    "Tip_AllBonus": ("A good shop, a bandstand or a porch lifts a house's income. The town wants every house "
                     "earning well.",
                     "Лавка, эстрада или крыльцо поднимают доход дома. Город хочет, чтобы каждый дом приносил "
                     "много."),
    "Tip_ServedGuests": ("A water tower is worth most where many people live around it: put it among the biggest "
                         "houses.",
                         "Водонапорная башня полезнее всего среди самых больших домов, где живёт много людей."),
    "Tip_MineRush": ("When a sign shows over the gold mine, select it: a gold rush brings more gold than its "
                     "orders do.",
                     "Когда над прииском знак, выбери его: золотая лихорадка даст больше золота, чем заказы."),
    "Tip_GoldTrade": ("A department store deals in gold: its gold trade adds a share of the gold your town hall "
                      "holds.",
                      "Универмаг торгует золотом: его торги добавят долю золота, что хранится в ратуше."),
    "Obj_MineRush1": ("Start a gold rush at a mine", "Устрой золотую лихорадку на прииске"),
    "Obj_GoldTrade1": ("Hold a gold trade at a department store", "Проведи золотые торги в универмаге"),
    "Obj_Repair1": ("Repair a broken building", "Почини сломанное здание"),
    "Obj_SellGold2": ("Sell 2 gold to the trains", "Продай поездам 2 золота"),
    "Obj_PullDownShack": ("Pull down an old shack", "Снеси старую лачугу"),
    "Obj_AllBonus35": ("Every fine house at +35% income or more", "Каждый хороший дом с доходом +35% и больше"),
    "Obj_WaterTower60": ("A water tower serving 60 people", "Водонапорная башня на 60 жителей"),
}

# Descriptions of levels 4-48: (English, Russian) of the town and its task.
PLACES = [
    ("Willow Ford", "Ивовый Брод"), ("Millbrook", "Мельничный Ручей"), ("Copper Hill", "Медный Холм"),
    ("Greenfield", "Зелёное Поле"), ("Stonebridge", "Каменный Мост"), ("Lark Meadow", "Жаворонков Луг"),
    ("Oakhurst", "Дубовая Роща"), ("Ferndale", "Папоротниковая Долина"), ("Foxhollow", "Лисья Лощина"),
    ("Sunridge", "Солнечный Гребень"), ("Harvest Cross", "Жатвенный Перекрёсток"), ("Dusty Flats", "Пыльная Равнина"),
    ("Goldwater", "Золотая Вода"), ("Red Mesa", "Красная Меса"), ("Cinder Gap", "Угольный Проход"),
    ("Bramble Creek", "Ежевичный Ручей"), ("High Plains", "Высокие Равнины"), ("Crow's Rest", "Воронье Гнездо"),
    ("Timberline", "Лесная Граница"), ("Amber Falls", "Янтарный Водопад"), ("Rustwood", "Ржавый Лес"),
    ("Maple Bend", "Кленовая Излучина"), ("Hollow Oak", "Дуплистый Дуб"), ("Briar Pass", "Терновый Перевал"),
    ("Old Quarry", "Старый Карьер"), ("Misty Vale", "Туманная Долина"), ("Pinecrest", "Сосновый Гребень"),
    ("Coldwater", "Холодная Вода"), ("Frost Hollow", "Морозная Лощина"), ("Ironridge", "Железный Гребень"),
    ("White Birch", "Белая Берёза"), ("Snowdrift", "Сугробы"), ("Ice Lake", "Ледяное Озеро"),
    ("North Star", "Полярная Звезда"), ("Wolf Pass", "Волчий Перевал"), ("Glacier Point", "Ледниковый Мыс"),
    ("Bell Peak", "Колокольная Вершина"), ("Silver Pines", "Серебряные Сосны"), ("Hearthstone", "Очаг"),
    ("Last Light", "Последний Свет"), ("Kingsford", "Королевский Брод"), ("Winterhaven", "Зимняя Гавань"),
    ("Lantern Hill", "Фонарный Холм"), ("Journey's End", "Конец Пути"), ("Brindlemoor Grand", "Большой Бриндлмур"),
]
SEASON_LINES = {
    1: ("Spring on the line", "Весна на железной дороге"),
    2: ("A summer of trade", "Торговое лето"),
    3: ("Autumn winds", "Осенние ветры"),
    4: ("Deep winter", "Глубокая зима"),
}


def level_descriptions():
    out = {}
    for index, (en, ru) in enumerate(PLACES):
        n = index + 4
        season = SEASON_LINES[(n - 1) // 12 + 1]
        out[f"Level{n}_Desc"] = (f"{en}. {season[0]}: build the town the settlers ask for before the clock runs out.",
                                 f"{ru}. {season[1]}: построй город для поселенцев, пока не вышло время.")
    return out


def thousands(value, sep):
    return f"{value:,}".replace(",", sep)


BUILDING_NAMES = {
    "Shop1": ("a general store", "лавку"), "Shop2": ("a department store", "универмаг"), "Saloon1": ("a saloon", "салун"),
    "WaterTower1": ("a water tower", "водонапорную башню"), "Doctor1": ("a doctor's house", "дом доктора"),
    "LumberMill1": ("a lumber mill", "лесопилку"), "LumberMill2": ("a steam lumber mill", "паровую лесопилку"),
    "GoldenMine1": ("a gold mine", "золотой прииск"), "RailRoadStation1": ("the railway station", "вокзал"),
    "Bandstand1": ("the bandstand", "эстраду"), "Apartment4": ("a mansion", "особняк"),
}
# The same buildings counted: English plural; Russian after 2-4 and after 5
# or more.
BUILDING_PLURALS = {
    "Shop1": ("general stores", "лавки", "лавок"), "Shop2": ("department stores", "универмага", "универмагов"),
    "Saloon1": ("saloons", "салуна", "салунов"), "WaterTower1": ("water towers", "водонапорные башни",
                                                                  "водонапорных башен"),
    "Doctor1": ("doctor's houses", "дома доктора", "домов доктора"),
    "LumberMill1": ("lumber mills", "лесопилки", "лесопилок"),
    "LumberMill2": ("steam lumber mills", "паровые лесопилки", "паровых лесопилок"),
    "GoldenMine1": ("gold mines", "золотых прииска", "золотых приисков"),
    "Apartment4": ("mansions", "особняка", "особняков"),
}


def ru_plural(count, one, few, many):
    """The Russian form of a noun after `count`: 1, 21 ...; 2-4, 22-24 ...; the rest."""
    if count % 10 == 1 and count % 100 != 11:
        return one
    if 2 <= count % 10 <= 4 and not 12 <= count % 100 <= 14:
        return few
    return many


def objective_text(key):
    """(English, Russian) for an objective key, or None."""
    m = re.fullmatch(r"Obj_Houses(\d+)(?:Level(\d))?", key)
    if m:
        count, level = int(m.group(1)), m.group(2)
        if count == 1:
            if level:
                return (f"Have a house of level {level} or better", f"Имей дом уровня {level} или выше")
            return ("Build a house", "Построй дом")
        houses = f"{count} {ru_plural(count, 'дом', 'дома', 'домов')}"
        if level:
            return (f"Have {count} houses of level {level} or better", f"Имей {houses} уровня {level} или выше")
        return (f"Have {count} houses", f"Имей {houses}")
    # A stage that asks for a building when the town is likely full says
    # what to clear for it.
    m = re.fullmatch(r"Obj_Room_(\w+)", key)
    if m and m.group(1) in BUILDING_NAMES:
        en, ru = BUILDING_NAMES[m.group(1)]
        return (f"Build {en} (pull down a house if no place is free)",
                f"Построй {ru} (снеси дом, если нет места)")
    m = re.fullmatch(r"Obj_Build_(\w+?)_(\d+)", key)
    if m and m.group(1) in BUILDING_NAMES:
        en, ru = BUILDING_NAMES[m.group(1)]
        count = int(m.group(2))
        if count == 1:
            return (f"Build {en}", f"Построй {ru}")
        if m.group(1) in BUILDING_PLURALS:
            many, few, lots = BUILDING_PLURALS[m.group(1)]
            return (f"Have {count} {many}", f"Имей {count} {ru_plural(count, few, few, lots)}")
        return (f"Have {count} of: {en}", f"Имей {count}: {ru}")
    m = re.fullmatch(r"Obj_(Income|Money|Gold|GuestsCount|Happiness)(\d+)", key)
    if m:
        v = int(m.group(2))
        return {"Income": (f"Earn ${thousands(v, ',')} a day", f"Получай ${thousands(v, chr(160))} в день"),
                "Money": (f"Save ${thousands(v, ',')}", f"Накопи ${thousands(v, chr(160))}"),
                "Gold": (f"Have {v} gold", f"Имей {v} золота"),
                "GuestsCount": (f"House {v} {'person' if v == 1 else 'people'}",
                                f"Засели {v} {ru_plural(v, 'жителя', 'жителей', 'жителей')}"),
                "Happiness": (f"Make the town happy: {v} {'smile' if v == 1 else 'smiles'}",
                              f"Сделай город счастливым: {v} {ru_plural(v, 'улыбка', 'улыбки', 'улыбок')}")}[m.group(1)]
    return None


# The fixture level of the tests is played with the game's dictionary too.
FIXTURE_SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "game", "world",
                              "data", "level1.txt")


def objective_texts():
    out = {}
    played = list(levels.sources().values())
    with open(FIXTURE_SOURCE, encoding="utf-8") as f:
        played.append(levels.Level(f.read(), "level1.txt"))
    for level in played:
        for group in level.groups:
            for objective in group["Objectives"]:
                key = objective.get("InfoStr", "").strip("%")
                text = objective_text(key)
                if text:
                    out[key] = text
    return out


# ---------------------------------------------------------------------------
# The play screen and the screens pushed over it

PLAY_SCREEN = {
    "MoneyDollar": ("$#p", "$#p"),
    "GuestsSign": ("#p", "#p"),
    "CancelBtn": ("Cancel", "Отмена"),
    "Btn_Destroy": ("Pull down", "Снести"),
    "Btn_Repair": ("Repair", "Починить"),
    "Btn_Upgrade": ("Improve", "Улучшить"),
    "Btn_UniqUp1": ("Porch", "Крыльцо"),
    "Btn_UniqUp2": ("Garden", "Сад"),
    "Btn_Restore": ("Restore", "Восстановить"),
    "Group_Apartment": ("Homes", "Дома"),
    "Group_Commercial": ("Shops", "Лавки"),
    "Group_Service": ("Services", "Службы"),
    "Group_Municipal": ("Town", "Город"),
    "GamePlay_Stage": ("Stage", "Этап"),
    "GamePlay_TutorialClickToContinue": ("Click to go on", "Щёлкни, чтобы продолжить"),
    "GamePlay_GoalsTitle": ("Goals", "Цели"),
    "GamePlay_GoalsDone": ("Goals done: #p of #p", "Выполнено целей: #p из #p"),
    "GamePlay_LevelCaption": ("Level", "Уровень"),
    "GamePlay_MONEY": ("Money: $#p", "Деньги: $#p"),
    "GamePlay_INCOME": ("Income a day: $#p", "Доход в день: $#p"),
    "GamePlay_GUESTS": ("Guests: #p", "Жители: #p"),
    "GamePlay_POSSIBLE_INCOME": ("Income it could earn: $#p", "Возможный доход: $#p"),
    "GamePlay_POSSIBLE_GUESTS": ("Guests it could house: #p", "Возможно жителей: #p"),
    "GamePlay_Income": ("Income $#p", "Доход $#p"),
    "GamePlay_Guests": ("Guests #p", "Жители #p"),
    "GamePlay_Gold": ("#p", "#p"),
    "GamePlay_ServedGuests": ("Serves #p", "Обслуживает #p"),
    "GamePlay_NoRoadHint": ("No road leads here yet: clear the way first.",
                            "Сюда пока не ведёт дорога: сначала расчисти путь."),
    "GamePlay_RoadCutOff": ("Cut off from the town hall: #p. Clear what flashes red on the road.",
                            "Отрезано от ратуши: #p. Расчисти то, что мигает красным на дороге."),
    "GamePlay_RoadsCutOff": ("Cut off from the town hall: #p {building|buildings}. "
                             "Clear what flashes red on the road.",
                             "Отрезано от ратуши: #p {здание|здания|зданий}. "
                             "Расчисти то, что мигает красным на дороге."),
    "GamePlay_StationCutOff": ("The station may stand only past a blocked road. Clear what flashes red on it.",
                               "Вокзал можно поставить только за перекрытой дорогой. "
                               "Расчисти то, что мигает на ней красным."),
    # Both at once, in the two lines the notice has.
    "GamePlay_RoadCutOffAndStation": ("Cut off: #p. The station may stand only past a blocked road. "
                                      "Clear what flashes red.",
                                      "Отрезано: #p. Вокзал — только за перекрытой дорогой. "
                                      "Расчисти мигающее красным."),
    "GamePlay_RoadsCutOffAndStation": ("Cut off: #p {building|buildings}. The station may stand only past a "
                                       "blocked road. Clear what flashes red.",
                                       "Отрезано: #p {здание|здания|зданий}. Вокзал — только за перекрытой "
                                       "дорогой. Расчисти мигающее красным."),
    "GamePlay_NoLicenseHint": ("It needs a service nearby before it can work.",
                               "Ему нужна служба рядом, иначе он не работает."),
    "GamePlay_BuildingPlaceNoLicenseHint": ("Some buildings need a service nearby before they can go up here.",
                                            "Некоторым зданиям здесь нужна служба рядом."),
    "GamePlay_BrokenHint": ("It is broken and earns nothing until it is repaired.",
                            "Сломано и ничего не приносит, пока не починят."),
    "GamePlay_NoTrains": ("No train at the station. The next one is on its way.",
                          "На вокзале нет поезда. Следующий уже в пути."),
    "GamePlay_TrainLeft": ("The train has gone; the next brings new offers.",
                           "Поезд ушёл. Следующий привезёт новые товары."),
    "GamePlay_TradeTooLate": ("Too late: the train left before the deal was made.",
                              "Поздно: поезд ушёл раньше, чем прошла сделка."),
    "GamePlay_RailRoadCantBuy": ("Nothing to buy: a train brings goods only to a town that holds #p as it comes. "
                                 "You need #p more.",
                                 "Купить нечего: поезд привозит товар, только если у города при его приходе "
                                 "есть #p. Не хватает #p."),
    "GamePlay_RailRoadCameEarly": ("Nothing to buy from this train: it came while you held less than #p. "
                                   "The next one brings goods if you still hold it then.",
                                   "У этого поезда купить нечего: он пришёл, когда у тебя было меньше #p. "
                                   "Следующий привезёт товар, если столько ещё будет."),
    "GamePlay_RailRoadNothingToBuy": ("This train brings nothing to buy.", "Этот поезд не привёз товар на продажу."),
    "GamePlay_RailRoadCantSell": ("This train buys nothing.", "Этот поезд ничего не покупает."),
    "GamePlay_RailRoadNoGoods": ("Nothing to sell: a train buys only from a town whose stores hold #p materials "
                                 "or #p gold as it comes.",
                                 "Продать нечего: поезд покупает, только если при его приходе на складе есть "
                                 "#p материалов или #p золота."),
    "GamePlay_RailRoadCameBeforeGoods": ("Nothing to sell to this train: it came before your stores held #p "
                                         "materials or #p gold. The next one buys if your stores still hold it then.",
                                         "Продать нечего: к приходу поезда на складе было меньше #p "
                                         "материалов и #p золота. Следующий купит, если запас будет."),
    "GamePlay_OfferBuy": ("Buy", "Купить"),
    "GamePlay_OfferSell": ("Sell", "Продать"),
    "GamePlay_SkipTutorialBtn": ("Skip the tutorial", "Пропустить обучение"),
    "GamePlay_SkipTutorialMsg": ("The tutorial is off now. The options can switch it on again.",
                                 "Обучение выключено. Его можно снова включить в настройках."),
    "GamePlay_TutorialContinue": ("Click to go on", "Щёлкни, чтобы продолжить"),
    "GamePlay_CompleteHintMoney": ("Build and keep homes busy to earn money.", "Строй дома, чтобы зарабатывать."),
    "GamePlay_CompleteHintGold": ("A gold mine digs gold.", "Золото добывают на прииске."),
    "GamePlay_CompleteHintIncome": ("Better homes and shops earn more each day.",
                                    "Лучшие дома и лавки приносят больше."),
    "GamePlay_CompleteHintWorkers": ("Hire workers at the town hall.", "Нанимай рабочих в ратуше."),
    "GamePlay_CompleteHintGuests": ("Build and improve homes for more guests.", "Строй и улучшай дома."),
    "GamePlay_CompleteHintHappiness": ("Shops and services make guests happy.", "Лавки и службы радуют жителей."),
    "WarningArea_Saloon": ("Another saloon already serves some of these homes.",
                           "Часть этих домов уже обслуживает другой салун."),
    "WarningArea_Grocery": ("Another shop already serves some of these homes.",
                            "Часть этих домов уже обслуживает другая лавка."),
    "Hint_BuildingPlace": ("An empty place. Choose what to build here.", "Пустой участок. Выбери, что здесь строить."),
    "Hint_BuildingPlaceApartments": ("Homes: guests live in them and pay rent.",
                                     "Дома: в них живут жители и платят за жильё."),
    "Hint_BuildingPlaceCommercial": ("Shops: they earn from the homes round them.",
                                     "Лавки: зарабатывают на домах вокруг."),
    "Hint_BuildingPlaceService": ("Services: homes need them to grow.", "Службы: без них дома не растут."),
    "Hint_BuildingPlaceMunicipal": ("The town's works: mill, mine, station and more.",
                                    "Городские постройки: лесопилка, прииск, вокзал."),
    "Hint_BuildTab_Apartment": ("Homes", "Дома"),
    "Hint_BuildTab_Commercial": ("Shops", "Лавки"),
    "Hint_BuildTab_Service": ("Services", "Службы"),
    "Hint_BuildTab_Municipal": ("Town works", "Город"),
    "Hint_BuildTab_ApartmentTip": ("Point at a home to see what it costs and what it earns.",
                                   "Наведи на дом, чтобы узнать его цену и доход."),
    "Hint_BuildTab_CommercialTip": ("Build shops next to homes: they serve the homes round them.",
                                    "Ставь лавки рядом с домами: они обслуживают соседей."),
    "Hint_BuildTab_ServiceTip": ("Homes near a service may grow to the next level.",
                                 "Дома рядом со службой могут вырасти."),
    "Hint_BuildTab_MunicipalTip": ("The mill makes materials, the mine gold, the station trades.",
                                   "Лесопилка даёт материалы, прииск — золото, вокзал торгует."),
    "Hint_BuildTabBuild": ("Build: #p", "Построить: #p"),
    "Hint_BuildCantMoney": ("#p: not enough money yet.", "#p: пока не хватает денег."),
    "Hint_BuildCantMaterials": ("#p: not enough materials yet.", "#p: не хватает материалов."),
    "Hint_BuildCantGold": ("#p: not enough gold yet.", "#p: не хватает золота."),
    "Hint_BuildCantWorkers": ("#p: not enough free workers.", "#p: мало свободных рабочих."),
    "Hint_BuildCantReach": ("#p: the workers cannot get here yet.", "#p: рабочие пока не пройдут сюда."),
    "Hint_BuildNoLicense": ("#p: needs a service nearby.", "#p: нужна служба рядом."),
    # The same by the services missing at the place: "Hint_BuildNeeds" and the
    # names of the serve areas a building requires, joined by "Or" (any one
    # of them will do), for every building that requires some.
    "Hint_BuildNeedsShop": ("#p: needs a shop nearby.", "#p: нужен магазин рядом."),
    "Hint_BuildNeedsShopOrCare": ("#p: needs a shop or a doctor nearby.", "#p: рядом нужен магазин или доктор."),
    "Hint_BuildNoRailway": ("#p: no train passes this place.", "#p: поезда здесь не ходят."),
    "Hint_BuildNotInLevel": ("#p: not allowed in this town.", "#p: в этом городе нельзя."),
    "Hint_BuildDamaged": ("#p: put the building right first.", "#p: сначала приведи здание в порядок."),
    "Hint_CantGoods": ("#p: not enough goods in store.", "#p: на складе не хватает товара."),
    "Hint_CantNoServices": ("#p: a service it needs is off or gone.", "#p: служба выключена или далеко."),
    "Hint_CantBusy": ("#p: the building is at work; wait.", "#p: здание занято, подожди."),
    "Hint_CantNotReady": ("#p: not ready yet.", "#p: пока рано, подожди."),
    "Hint_CantUncancellable": ("#p: this work runs to its end.", "#p: эту работу не отменить."),
    "Hint_CantUpgraded": ("#p: it has its special improvement.", "#p: особое улучшение уже есть."),
    "Hint_CantNotDestroyable": ("#p: this building is never pulled down.", "#p: это здание не сносят."),
    "Hint_CantLeaving": ("#p: the train has traded and is leaving.", "#p: поезд уже торговал и уходит."),
    "Hint_CantWorkerRoom": ("#p: no room for workers; more guests first.", "#p: нет места, нужно больше жителей."),
    "Hint_CantWorkerCap": ("#p: the town has all the workers it may.", "#p: рабочих уже сколько можно."),
    "Hint_CantNow": ("#p: not possible here now.", "#p: сейчас здесь нельзя."),
    "Hint_CantNoSuchUpgrade": ("#p: not for this building.", "#p: не для этого здания."),
    "Hint_PressSettling": ("The buttons moved: look, then press again.", "Кнопки сдвинулись: посмотри и нажми снова."),
    "Hint_BuildingTabRestore": ("Restore the building so it works again.",
                                "Восстановить здание, чтобы оно снова работало."),
    "Hint_FeatureStart": ("#p: a click on the building starts it.", "#p: запуск щелчком по зданию."),
    # The building's service is off from the click (its workers set out) to
    # the feature's end.
    "Hint_FeatureServiceOff": ("#p: a click starts it; no homes served till it ends.",
                               "#p: от щелчка до конца дома без службы."),
    "Hint_FeatureServiceOffNow": ("#p under way: no homes served till it ends.",
                                  "#p: идёт, дома без службы до конца."),
    "Feature_GoldTrade": ("Gold trade", "Золотые торги"),
    "Feature_Dance": ("Dance", "Танцы"),
    "Feature_GoldRush": ("Gold rush", "Золотая лихорадка"),
    "Feature_Concert": ("Concert", "Концерт"),
    "Btn_Order": ("Order", "Заказ"),
    "Hint_BuildTabBack": ("Back to the building groups.", "Назад к группам зданий."),
    "Hint_BuildingTab": ("Choose what to do with this building.", "Выбери, что сделать с этим зданием."),
    "Hint_BuildingTabDestroy": ("Pull the building down and free the place.", "Снести здание и освободить участок."),
    "Hint_BuildingTabCantDestroy": ("It cannot be pulled down now.", "Сейчас его нельзя снести."),
    "Hint_BuildingTabRepare": ("Repair the building so it earns again.", "Починить здание, чтобы оно снова приносило."),
    "Hint_BuildingTabCantRepare": ("Not enough for the repair.", "Не хватает на ремонт."),
    "Hint_BuildingTabNoRepare": ("Nothing to repair.", "Чинить нечего."),
    "Hint_BuildingTabUpgrade": ("Improve the building to its next level.", "Улучшить здание до следующего уровня."),
    "Hint_BuildingTabCantUpgrade": ("Not enough to improve it yet.", "Пока не хватает на улучшение."),
    "Hint_BuildingTabNoUpgrade": ("This is its best level.", "Это его лучший уровень."),
    "Hint_BuildingTabUniqUpgrade": ("Add a special improvement.", "Добавить особое улучшение."),
    "Hint_BuildingTabCantUniqUpgrade": ("Not enough for the improvement.", "Не хватает на улучшение."),
    "Hint_BuildingTabUniqUpgradeDontBought": ("Unlock this improvement at the town hall first.",
                                              "Сначала открой это улучшение в ратуше."),
    "Hint_BuildingTabUniqUpgradeAlreadyApplied": ("It already has its improvement.", "Улучшение уже сделано."),
    "Hint_BuildingTabUniqUp1": ("A porch: more income every day.", "Крыльцо: больше дохода каждый день."),
    "Hint_BuildingTabUniqUp2": ("A garden: room for more guests.", "Сад: место для новых жителей."),
    "Hint_MaterialsTab": ("Order materials from the mill.", "Закажи материалы на лесопилке."),
    "Hint_MaterialsProduce": ("Takes #p {worker|workers} for #p {second|seconds}.", "Нужно рабочих: #p, время: #p с."),
    "Hint_MaterialsCantProduce": ("Needs #p free {worker|workers} and the money.",
                                  "Нужны деньги и свободные рабочие: #p."),
    "Hint_GoldTab": ("Order gold from the mine.", "Закажи золото на прииске."),
    "Hint_GoldProduce": ("Takes #p {worker|workers} for #p {second|seconds}.", "Нужно рабочих: #p, время: #p с."),
    "Hint_GoldCantProduce": ("Needs #p free {worker|workers} and the money.", "Нужны деньги и свободные рабочие: #p."),
    "Hint_WorkersTab": ("Hire more workers for the town.", "Найми ещё рабочих для города."),
    "Hint_WorkersBuy": ("Hire #p {worker|workers} for $#p.", "Нанять рабочих: #p за $#p."),
    "Hint_WorkersCantBuy": ("You cannot hire #p {worker|workers} now.", "Сейчас нельзя нанять рабочих: #p."),
    "Hint_WorkersCantMoney": ("Not enough money to hire #p {worker|workers} for $#p.",
                              "Не хватает денег, чтобы нанять рабочих: #p за $#p."),
    "Hint_WorkersNoRoom": ("No room for #p more {worker|workers}: the town needs more guests.",
                           "Нет места для новых рабочих (#p): нужно больше жителей."),
    "Hint_WorkersCap": ("A town holds at most #p workers.", "В городе может быть не больше #p рабочих."),
    "Hint_WorkersOnTheirWay": ("The workers ordered are on their way.", "Нанятые рабочие уже в пути."),
    "Hint_RailRoadStationTab": ("One trade and the train leaves: compare the prices.",
                                "Одна сделка — и поезд уйдёт. Сравни цены!"),
    "Hint_RailRoadNoTrade": ("This train has no trade for your town.", "Этому поезду нечем торговать с твоим городом."),
    "Hint_MaterialsBuy": ("Buy these materials.", "Купить эти материалы."),
    "Hint_MaterialsCantBuy": ("Not enough money for these materials.", "Не хватает денег на материалы."),
    "Hint_MaterialsSell": ("Sell these materials.", "Продать эти материалы."),
    "Hint_MaterialsCantSell": ("Not enough materials in store.", "На складе мало материалов."),
    "Hint_GoldBuy": ("Buy this gold.", "Купить это золото."),
    "Hint_GoldCantBuy": ("Not enough money for this gold.", "Не хватает денег на золото."),
    "Hint_GoldSell": ("Sell this gold.", "Продать это золото."),
    "Hint_GoldCantSell": ("Not enough gold in store.", "На складе мало золота."),
    "InProgress_Building": ("Building...", "Строим..."),
    "InProgress_BuildingHint": ("The workers are building. Cancel to get the cost back.",
                                "Рабочие строят. Отмена вернёт затраты."),
    "InProgress_Upgrade": ("Improving...", "Улучшаем..."),
    "InProgress_UpgradeHint": ("The workers are improving the building.", "Рабочие улучшают здание."),
    "InProgress_Producing": ("Working...", "Работаем..."),
    "InProgress_ProducingHint": ("The order is being made.", "Заказ выполняется."),
    "InProgress_Destroy": ("Pulling down...", "Сносим..."),
    "InProgress_DestroyHint": ("The workers are pulling the building down.", "Рабочие сносят здание."),
    "InProgress_Repare": ("Repairing...", "Чиним..."),
    "InProgress_RepareHint": ("The workers are repairing the building.", "Рабочие чинят здание."),
    "Objectives_Title": ("Your goals", "Твои цели"),
    "Objectives_Stages": ("Stages in this level:", "Этапов в уровне:"),
    "Objectives_Rank": ("For the best rank:", "Для лучшего звания:"),
    "number_menu_etaps": ("finish #p of #p {stage|stages} in time", "пройди вовремя #p из #p {этапа|этапов|этапов}"),
    "InGameMenu_Title": ("Pause", "Пауза"),
    "InGameMenu_Resume": ("Resume", "Продолжить"),
    "InGameMenu_Restart": ("Restart level", "Начать заново"),
    "InGameMenu_Options": ("Options", "Настройки"),
    "InGameMenu_Map": ("Back to the map", "На карту"),
    "InGameMenu_MainMenu": ("Main menu", "Главное меню"),
    "InGameMenu_Quit": ("Quit the game", "Выйти из игры"),
}


def introductions(entries):
    """Each level's introduction on the objectives screen: its own
    description (in `entries`) where the levels give one."""
    out = {}
    for number in range(1, LEVEL_COUNT + 1):
        own = entries.get(f"Level{number}_Desc")
        out[f"Introduction_{number}"] = own or ("Build the town and reach every goal before the time runs out.",
                                                "Построй город и выполни все цели, пока не вышло время.")
    return out


for _key, _values in {**STORY, **level_descriptions(), **objective_texts()}.items():
    TEXTS.setdefault(_key, _values)
for _key, _values in list(PLAY_SCREEN.items()) + list(introductions(TEXTS).items()):
    TEXTS.setdefault(_key, _values)


def dictionary(column):
    lines = ['<?xml version="1.0" encoding="utf-8"?>', "<Dictionary>"]
    for key, values in TEXTS.items():
        lines.append(f'\t<s n="{key}">{escape(values[column])}</s>')
    lines.append("</Dictionary>")
    return "\n".join(lines) + "\n"


def dictionaries():
    return {"assets/strings/Dictionary.xml": dictionary(0), "assets_en/strings/Dictionary.xml": dictionary(0),
            "assets_ru/strings/Dictionary.xml": dictionary(1)}
