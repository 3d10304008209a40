export function MainNav() {
  return null;
}
