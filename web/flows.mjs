// The way a player goes from a new page to the main menu and from there into level 0, by
// taps; shared by the browser test and the frame benchmark.

export async function firstRunToMainMenu(game, shot = async () => {}) {
  await game.closeAds(40);
  await game.waitActive('PrivacyPolicyPanel', 30);
  await shot('01_privacy.png');
  const shows = (objectPath) => () => game.active(objectPath);
  await game.tapInto('AcceptButton', shows('PlayerProfile'));
  await game.tapInto('PlayerProfile/CreateButton', shows('AvatarSelection'));
  await game.tapInto('AvatarSelection/CreateButton', shows('CountrySelection'));
  await game.tapInto('CountrySelection/CreateButton', async () => !(await game.active('CountrySelection')));
  await game.closeAds(40);
  await game.waitActive('MainMenu', 30);
  await game.page.waitForTimeout(600);
  await shot('02_main_menu.png');
}

export async function garageToLevel(game, shot = async () => {}) {
  const shows = (objectPath) => () => game.active(objectPath);
  await game.tapInto('MainMenu/PlayButton', shows('SelectButton'));
  await game.page.waitForTimeout(1500);
  await game.tapInto('SelectButton', shows('ModeSelection'), 30);
  await game.tapInto('ModeButtons[0]', shows('WeatherSelection'));
  await game.tapInto('WeatherButtons[0]', shows('LevelSelectionParent'));
  await game.tapInto('LevelSelectionParent/NextButton', async () => (await game.probe('scene')).index === 2);
  await game.closeAds(40);
  await game.waitFor('level 0', async () => (await game.probe('scene')).index === 2, 60);
  await game.waitFor('the truck', async () => (await game.probe('truck')).position !== undefined, 60);
  await game.closeAds(40);
  await game.page.waitForTimeout(1000);
  await shot('03_level.png');
}
