import { useCallback, useState, type Dispatch, type SetStateAction } from "react";
import { withProvider, type CreateFormValues, type RefImage } from "../lib/form";
import type { FormState } from "../lib/initial-state";
import { findProvider, type ProviderOptions } from "@/lib/providers";

/**
 * A task's fields and reference images as the create form edits them: the create page keeps
 * them in storage, a queued task's edit dialog sends them to the program.
 */
export function useFormState(options: ProviderOptions, initial: FormState | (() => FormState)) {
  const [state, setState] = useState<FormState>(initial);

  const setField = useCallback(<K extends keyof CreateFormValues>(key: K, value: CreateFormValues[K]) => {
    setState((s) => ({ ...s, form: { ...s.form, [key]: value } }));
  }, []);

  const setProvider = useCallback(
    (name: string) => {
      const entry = findProvider(options, name);
      if (entry) setState((s) => ({ ...s, form: withProvider(s.form, entry) }));
    },
    [options],
  );

  const addImages = useCallback((added: RefImage[]) => {
    setState((s) => ({ ...s, images: [...s.images, ...added] }));
  }, []);

  const removeImage = useCallback((index: number) => {
    setState((s) => ({ ...s, images: s.images.filter((_, i) => i !== index) }));
  }, []);

  return {
    state,
    setState: setState as Dispatch<SetStateAction<FormState>>,
    entry: findProvider(options, state.form.provider),
    setField,
    setProvider,
    addImages,
    removeImage,
  };
}
