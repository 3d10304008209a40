export function MobileNav() {
  return null;
}
